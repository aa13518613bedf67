// The main window's display callback: view transform, one animation step of
// the model in real time, draw, swap and ask for the next frame at once.
#include <GL/freeglut.h>

#include "shell/frame_clock.h"
#include "shell/viewer.h"

ViewState view;

namespace {

// Tick of the previous frame; 0 makes the first frame's elapsed time the
// whole tick count, which advance() limits to 0.1 s.
std::uint32_t prev_tick = 0;

}  // namespace

void apply_view_transform(const ViewState& v) {
    glTranslatef(v.pan_x, v.pan_y, v.zoom_z);
    glRotatef(v.turn_y, 0.0f, 1.0f, 0.0f);
    glRotatef(v.turn_x, 1.0f, 0.0f, 0.0f);
    glScalef(0.01f, 0.01f, 0.01f);  // model units to view units
}

void draw_model_frame(ModelInstance& m, float dt) {
    // Face culling stays disabled; only the mode is set.
    glCullFace(GL_FRONT);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glDepthRange(0.0, 10.0);  // GL clamps the far value to 1.0
    glDepthMask(GL_TRUE);
    // Every frame puts the blend axes the sequence uses back to the value 0.
    m.set_blend(0, 0.0);
    m.set_blend(1, 0.0);
    m.advance(dt);
    m.draw();
}

void render_frame() {
    const std::uint32_t now = tick_ms();
    const float dt = elapsed_seconds(prev_tick, now);
    prev_tick = now;
    draw_model_frame(model, dt);
}

void display_main() {
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glPushMatrix();
    apply_view_transform(view);
    render_frame();
    glPopMatrix();
    glutSwapBuffers();
    request_redraw();
}
