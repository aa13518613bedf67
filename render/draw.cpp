// Drawing the posed model in GL 1.1 immediate mode: the vertex sink that
// turns the passes' strips and fans (render/draw_passes.h) into glBegin,
// glTexCoord, glColor and glVertex calls.
#include <GL/gl.h>

#include <cstdint>

#include "pose/model_instance.h"
#include "render/draw_context.h"
#include "render/draw_passes.h"
#include "render/submodel_passes.h"

namespace {

struct GlSink {
    void begin_model(const ModelInstance& m) {
        glPushMatrix();
        glTranslatef(m.origin[0], m.origin[1], m.origin[2]);
        glRotatef(m.angles[1], 0.0f, 0.0f, 1.0f);
        glRotatef(m.angles[0], 0.0f, 1.0f, 0.0f);
        glRotatef(m.angles[2], 1.0f, 0.0f, 0.0f);
        glTexEnvf(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
    }
    // Only the mode: culling itself stays off, so both sides of every
    // triangle are drawn.
    void submodel() { glCullFace(GL_FRONT); }
    void bind_texture(std::int32_t name) { glBindTexture(GL_TEXTURE_2D, GLuint(name)); }
    void begin(bool fan) { glBegin(fan ? GL_TRIANGLE_FAN : GL_TRIANGLE_STRIP); }
    void vertex(float s, float t, const Vec3& colour, const Vec3& p) {
        glTexCoord2f(s, t);
        glColor4f(colour[0], colour[1], colour[2], 1.0f);
        glVertex3f(p[0], p[1], p[2]);
    }
    void end() { glEnd(); }
    void end_model() {
        glTexEnvf(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_REPLACE);
        glPopMatrix();
    }
};

}  // namespace

void ModelInstance::draw(DrawContext& dc) {
    GlSink sink;
    draw_model(*this, dc, sink);
}

void ModelInstance::draw_submodel(DrawContext& dc) {
    const SkinRow row = resolve_skin_row(*this);
    transform_vertices(*this, dc);
    light_normals(*this, dc, row);
    GlSink sink;
    sink.submodel();
    draw_submodel_meshes(*this, dc, row, sink);
}
