#include "render/submodel_passes.h"

#include "model/model_rules.h"
#include "render/lighting.h"

SkinRow resolve_skin_row(ModelInstance& m) {
    const mdl::ModelHeader t = m.texture_header();
    if (!(m.skin > 0 && m.skin < t.skin_family_count())) m.skin = 0;
    const std::uint8_t* base = m.texture_source->data();
    const std::size_t row_bytes = mdl::kSkinEntrySize * std::size_t(t.skin_slot_count());
    return SkinRow{base + t.skin_offset() + row_bytes * std::size_t(m.skin), base + t.texture_offset()};
}

void transform_vertices(const ModelInstance& m, DrawContext& dc) {
    const std::uint8_t* base = m.header.data();
    const mdl::SubmodelRecord sm = m.submodel;
    const int count = sm.vertex_count();
    const std::uint8_t* bones = base + sm.vertex_bone_offset();
    const std::uint8_t* vertices = base + sm.vertex_offset();
    // Modelling tools store a bone's vertices together, so the matrix is
    // widened to double once per run of one bone rather than per vertex.
    // The arithmetic is that of vec_transform, term by term.
    int run_bone = -1;
    double t[3][4] = {};
    for (int v = 0; v < count; ++v) {
        if (bones[v] != run_bone) {
            run_bone = bones[v];
            const Mat34& mat = m.pose.bone_transform[run_bone];
            for (int r = 0; r < 3; ++r) {
                for (int c = 0; c < 4; ++c) t[r][c] = mat[r][c];
            }
        }
        const Vec3 p = load_vec3(vertices + mdl::kVec3Size * v);
        const double x = p[0], y = p[1], z = p[2];
        Vec3& out = dc.world_vertex[v];
        out[0] = float(t[0][0] * x + t[0][1] * y + t[0][2] * z + t[0][3]);
        out[1] = float(t[1][0] * x + t[1][1] * y + t[1][2] * z + t[1][3]);
        out[2] = float(t[2][0] * x + t[2][1] * y + t[2][2] * z + t[2][3]);
    }
}

void light_normals(const ModelInstance& m, DrawContext& dc, SkinRow row) {
    const std::uint8_t* base = m.header.data();
    const mdl::SubmodelRecord sm = m.submodel;
    const std::uint8_t* meshes = base + sm.mesh_offset();
    const std::uint8_t* bones = base + sm.normal_bone_offset();
    const std::uint8_t* normals = base + sm.normal_offset();
    const int mesh_count = sm.mesh_count();
    const Vec3 color = dc.light_color;
    const LightTerms k = light_terms(dc);
    double* normal_dot = dc.normal_dot;
    float* normal_light = dc.normal_light;
    Vec3* light_value = dc.light_value;
    const float flat_value = flat_light(k);
    int first = 0;
    for (int i = 0; i < mesh_count; ++i) {
        const mdl::MeshRecord mesh{meshes + mdl::MeshRecord::kSize * i};
        const std::int32_t flags = mesh_texture(row, mesh).flags();
        const int count = mesh.normal_count();
        const int end = first + count;
        // Three short loops rather than one: the dot products, then the light
        // of all of them in pairs (light_from_dots), then the stores.
        if (flags & mdl::TEX_FLAT) {
            for (int n = first; n < end; ++n) normal_light[n] = flat_value;
        } else {
            // As in the vertex pass, the light direction is widened once per
            // run of normals of one bone.
            int run_bone = -1;
            double light[3] = {};
            for (int n = first; n < end; ++n) {
                const int b = bones[n];
                if (b != run_bone) {
                    run_bone = b;
                    for (int c = 0; c < 3; ++c) light[c] = dc.bone_light_dir[b][c];
                }
                normal_dot[n] = light_dot(light, load_vec3(normals + mdl::kVec3Size * n));
            }
            light_from_dots(k, normal_dot + first, normal_light + first, count);
        }
        for (int n = first; n < end; ++n) {
            const float lv = normal_light[n];
            light_value[n] = Vec3{{lv * color[0], lv * color[1], lv * color[2]}};
        }
        if (flags & mdl::TEX_CHROME) {
            // The chrome pair sits at the normal's own index, next to its light.
            for (int n = first; n < end; ++n) m.chrome_coords(dc, bones[n], load_vec3(normals + mdl::kVec3Size * n), dc.chrome_st[n]);
        }
        first = end;
    }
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
    const std::int32_t index = mdl::part_submodel(bp, body_number);
    // The instance record keeps 32 bits; the product itself is taken in 64.
    body_span = std::int32_t(mdl::part_body_span(bp));
    submodel = mdl::SubmodelRecord{header.data() + bp.submodel_offset() + mdl::SubmodelRecord::kSize * index};
}
