// The main window's display callback: view transform, one animation step of
// the model in real time, draw, swap and ask for the next frame at once.
#include <GL/freeglut.h>

#include "shell/viewer.h"
#include "view_rules/frame_clock.h"

void render_frame() {
    const std::uint32_t now = tick_ms();
    const float dt = elapsed_seconds(viewer.prev_tick, now);
    viewer.prev_tick = now;
    draw_model_frame(viewer.model, viewer.draw_context, dt);
}

void display_main() {
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glPushMatrix();
    apply_view_transform(viewer.view);
    render_frame();
    glPopMatrix();
    glutSwapBuffers();
    request_redraw();
}
