// The main window's keyboard and mouse callbacks: the view rules
// (view_rules/input_rules.h)
// plus the window-system side.
#include <GL/freeglut.h>

#include <cstdio>
#include <cstdlib>

#include "shell/viewer.h"
#include "view_rules/input_rules.h"

namespace {

void toggle_info_window() {
    viewer.info_hidden = !viewer.info_hidden;
    // glutHideWindow and glutShowWindow take no window argument and act on the current one, so the
    // panel must be made current first.
    glutSetWindow(viewer.info_window);
    if (viewer.info_hidden) {
        glutHideWindow();
    } else {
        glutShowWindow();
    }
}

}  // namespace

void on_key(unsigned char key, int x, int /*y*/) {
    switch (apply_key(key, x, viewer.view, viewer.model, viewer.body_counter)) {
    case KEY_EFFECT_QUIT:
        std::fflush(stdout);
        // std::exit does not return, so this case needs no break and cannot fall into the help
        // case.
        std::exit(0);
    case KEY_EFFECT_HELP:
        print_key_help();
        break;
    case KEY_EFFECT_TOGGLE_INFO:
        toggle_info_window();
        break;
    case KEY_EFFECT_NONE:
        break;
    }
    // Reached even for KEY_EFFECT_NONE, since apply_key may have changed the view or model without
    // asking for a window-side effect.
    request_redraw();
}

void on_mouse(int button, int state, int x, int y) {
    if (apply_button(viewer.view, button, state, x, y)) request_redraw();
}

void on_motion(int x, int y) {
    if (apply_motion(viewer.view, x, y)) request_redraw();
}
