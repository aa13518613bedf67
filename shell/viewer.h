// The viewer shell: windows, the camera view, input and the information panel.
//
// Everything process-wide lives here: the two GLUT window ids, the one
// ModelInstance, the view and the input state. The GLUT callbacks are thin
// wrappers over plain functions (input_rules.h, frame_clock.h) so the rules
// can be tested without a window.
#pragma once

#include <cstdint>
#include <string>

#include "pose/model_instance.h"

// The camera view and the pointer tracking of mouse drags.
struct ViewState {
    float pan_x = 0.0f;
    float pan_y = -0.5f;
    float zoom_z = -2.0f;    // grows towards the viewer
    float turn_y = 235.0f;   // degrees about (0, 1, 0)
    float turn_x = -90.0f;   // degrees about (1, 0, 0); brings a z-up model upright
    std::int32_t last_x = -1;
    std::int32_t last_y = -1;
    std::int32_t drag_mode = 0;  // DRAG_NONE, DRAG_PAN, DRAG_ROTATE or DRAG_ZOOM
};

constexpr std::int32_t DRAG_NONE = 0;
constexpr std::int32_t DRAG_PAN = 1;
constexpr std::int32_t DRAG_ROTATE = 2;
constexpr std::int32_t DRAG_ZOOM = 3;

extern int main_window;
extern int info_window;
extern ViewState view;
extern std::int32_t body_counter;  // body number last chosen with the body key
extern bool info_hidden;
extern ModelInstance model;        // the one displayed model

// Start-up (shell/startup.cpp).
std::string window_title(const char* path);
void print_banner(const char* program);  // credits, version, usage and key list
void print_key_help();
void init_scene(const char* path);       // needs the main window's context current
void on_reshape(int width, int height);
void request_redraw();

// The GL state set once at start-up: 50 degree perspective with aspect 1.0
// from 0.1 to 10, identity model-view, clear colour (0, 0, 0.5, 0) and
// texturing on. Tools that render like the viewer call it too.
void init_render_state();

// Main view and frame (shell/main_view.cpp).
// Translate by pan and zoom, turn about y then x, scale model units (0.01)
// to view units; multiplies onto the current model-view matrix.
void apply_view_transform(const ViewState& v);
// One frame of the model without the clock: the depth and cull-face state,
// both blend axes reset to the value 0, advance by `dt` seconds, draw.
void draw_model_frame(ModelInstance& m, float dt);
void display_main();
void render_frame();

// Input (shell/input.cpp): the main window's keyboard and mouse callbacks.
void on_key(unsigned char key, int x, int y);
void on_mouse(int button, int state, int x, int y);
void on_motion(int x, int y);

// Information sub-window (shell/info_window.cpp).
void display_info();
void draw_text(const char* text);
