#include "render/view.h"

#include <GL/gl.h>
#include <GL/glu.h>

#include "render/view_matrices.h"

void init_render_state(double aspect) {
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    gluPerspective(kFieldOfView, aspect, kNearPlane, kFarPlane);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glClearColor(0.0f, 0.0f, 0.5f, 0.0f);
    glEnable(GL_TEXTURE_2D);
}

void apply_view_transform(const ViewCamera& v) {
    glTranslatef(v.pan_x, v.pan_y, v.zoom_z);
    glRotatef(v.turn_y, 0.0f, 1.0f, 0.0f);
    glRotatef(v.turn_x, 1.0f, 0.0f, 0.0f);
    glScalef(kModelScale, kModelScale, kModelScale);
}

void apply_frame_depth_state() {
    // Face culling stays disabled; only the mode is set.
    glCullFace(GL_FRONT);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glDepthRange(0.0, 10.0);  // GL clamps the far value to 1.0
    glDepthMask(GL_TRUE);
}

void draw_model_frame(ModelInstance& m, DrawContext& dc, float dt) {
    apply_frame_depth_state();
    // Every frame puts the blend axes the sequence uses back to the value 0.
    m.set_blend(0, 0.0);
    m.set_blend(1, 0.0);
    m.advance(dt);
    m.draw(dc);
}
