// The main window's display callback: view transform, one animation step of
// the model in real time, draw, swap and ask for the next frame at once.
#include <GL/freeglut.h>

#include "shell/frame_clock.h"
#include "shell/viewer.h"

ViewState view;
DrawContext draw_context;

namespace {

// Tick of the previous frame; 0 makes the first frame's elapsed time the
// whole tick count, which advance() limits to 0.1 s.
std::uint32_t prev_tick = 0;

}  // namespace

void render_frame() {
    const std::uint32_t now = tick_ms();
    const float dt = elapsed_seconds(prev_tick, now);
    prev_tick = now;
    draw_model_frame(model, draw_context, dt);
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
