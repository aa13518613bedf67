// Drawing the posed model: body part and submodel selection, then each
// mesh's command stream as textured, lit strips and fans in immediate mode.
#include <GL/gl.h>

#include <cstdint>

#include "model/command_stream.h"
#include "model/model_rules.h"
#include "pose/model_instance.h"
#include "render/draw_context.h"
#include "render/submodel_passes.h"

namespace {

void draw_meshes(const ModelInstance& m, const DrawContext& dc, SkinRow row) {
    const std::int32_t(*chrome_st)[2] = dc.chrome_st;
    const Vec3* light_value = dc.light_value;
    const Vec3* world_vertex = dc.world_vertex;
    const std::uint8_t* base = m.header.data();
    const mdl::SubmodelRecord sm = m.submodel;
    const std::uint8_t* meshes = base + sm.mesh_offset();
    const int mesh_count = sm.mesh_count();
    for (int i = 0; i < mesh_count; ++i) {
        const mdl::MeshRecord mesh{meshes + mdl::MeshRecord::kSize * i};
        const int index = mesh_texture_index(row, mesh);
        const mdl::TextureRecord tex{row.textures + mdl::TextureRecord::kSize * index};
        // The file's own size, not the resampled one: s and t are texels of
        // the stored image, and the uploaded image covers the same 0..1.
        const float su = float(1.0 / tex.width());
        const float tu = float(1.0 / tex.height());
        const bool chrome = (tex.flags() & mdl::TEX_CHROME) != 0;
        // The name the upload gave this record (validation bounded the index
        // by texture_count, the size of the names).
        glBindTexture(GL_TEXTURE_2D, GLuint(m.texture_names[std::size_t(index)]));
        for (mdl::CommandStream stream{base + mesh.command_offset()}; const mdl::CommandStrip strip = stream.next();) {
            glBegin(strip.fan ? GL_TRIANGLE_FAN : GL_TRIANGLE_STRIP);
            for (const mdl::CommandGroup g : strip) {
                const int vi = g.vertex();
                const int ni = g.normal();
                if (chrome) {
                    glTexCoord2f(float(chrome_st[ni][0] * double(su)), float(chrome_st[ni][1] * double(tu)));
                } else {
                    glTexCoord2f(float(g.s() * double(su)), float(g.t() * double(tu)));
                }
                const Vec3& lv = light_value[ni];
                glColor4f(lv[0], lv[1], lv[2], 1.0f);
                const Vec3& p = world_vertex[vi];
                glVertex3f(p[0], p[1], p[2]);
            }
            glEnd();
        }
    }
}

}  // namespace

void ModelInstance::draw(DrawContext& dc) {
    // Counted before anything else, also for a model with nothing to draw:
    // the chrome stamps of the previous draw must go stale. Unsigned so that
    // a very long session wraps instead of overflowing.
    dc.draw_count = std::int32_t(std::uint32_t(dc.draw_count) + 1u);
    const int parts = main_header().body_part_count();
    if (parts == 0) return;

    glPushMatrix();
    glTranslatef(origin[0], origin[1], origin[2]);
    glRotatef(angles[1], 0.0f, 0.0f, 1.0f);
    glRotatef(angles[0], 0.0f, 1.0f, 0.0f);
    glRotatef(angles[2], 1.0f, 0.0f, 0.0f);
    glTexEnvf(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);

    compute_pose();
    setup_lights(dc);

    body_total_ = 0;
    for (int i = 0; i < parts; ++i) {
        select_submodel(i);
        draw_submodel(dc);
    }

    glTexEnvf(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_REPLACE);
    glPopMatrix();
}

void ModelInstance::select_submodel(int part) {
    const mdl::ModelHeader h = main_header();
    // Without body parts body_part_offset was never checked and there is no
    // record to read: nothing is selected. draw does not call this then, but
    // any caller may.
    if (h.body_part_count() <= 0) return;
    // draw passes 0 .. body_part_count - 1; anything else (negative indices
    // too, which would read before the array) falls back to the first part.
    if (part < 0 || part >= h.body_part_count()) part = 0;
    const mdl::BodyPartRecord bp{header.data() + h.body_part_offset() + mdl::BodyPartRecord::kSize * part};
    const std::int32_t count = bp.submodel_count();
    const std::int32_t divisor = bp.body_divisor();
    // The body number is mixed-radix: this part's digit is body / divisor
    // modulo its submodel count. The shell keeps body non-negative; a negative
    // one (set_body takes any value) is folded into range rather than
    // indexing before the submodel array.
    std::int32_t index = (body_ / divisor) % count;
    if (index < 0) index += count;
    // The instance record keeps 32 bits; the product itself is taken in 64.
    body_total_ = std::int32_t(mdl::part_body_span(bp));
    submodel = mdl::SubmodelRecord{header.data() + bp.submodel_offset() + mdl::SubmodelRecord::kSize * index};
}

void ModelInstance::draw_submodel(DrawContext& dc) {
    const SkinRow row = resolve_skin_row(*this);
    transform_vertices(*this, dc);
    light_normals(*this, dc, row);
    // Only the mode: culling itself stays off, so both sides of every
    // triangle are drawn.
    glCullFace(GL_FRONT);
    draw_meshes(*this, dc, row);
}
