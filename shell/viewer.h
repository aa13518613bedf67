// The viewer shell: windows, the camera view, input and the information panel.
//
// Everything the viewer keeps between callbacks is one Viewer, `viewer`. The
// GLUT callbacks are thin wrappers over plain functions (input_rules.h,
// frame_clock.h) so the rules can be tested without a window.
#pragma once

#include <cstdint>
#include <string>

#include "pose/model_instance.h"
#include "render/view.h"

// The camera (render/view.h) and the pointer tracking of mouse drags.
struct ViewState : ViewCamera {
    std::int32_t last_x = -1;
    std::int32_t last_y = -1;
    std::int32_t drag_mode = 0;  // DRAG_NONE, DRAG_PAN, DRAG_ROTATE or DRAG_ZOOM
};

constexpr std::int32_t DRAG_NONE = 0;
constexpr std::int32_t DRAG_PAN = 1;
constexpr std::int32_t DRAG_ROTATE = 2;
constexpr std::int32_t DRAG_ZOOM = 3;

// The state of the running viewer. GLUT's callbacks carry no user pointer,
// so they reach it through the one process-wide instance: the program's only
// mutable global.
struct Viewer {
    int main_window = 0;
    int info_window = 0;
    ViewState view;
    std::int32_t body_counter = 0;  // body number last chosen with the body key
    bool info_hidden = false;
    ModelInstance model;             // the one displayed model
    DrawContext draw_context;        // its light and drawing scratch
    mdl::GlTextureUploader texture_uploader;  // texture names of the main window's context
    // Tick of the previous frame; 0 makes the first frame's elapsed time the
    // whole tick count, which advance() limits to 0.1 s.
    std::uint32_t prev_tick = 0;
};
extern Viewer viewer;

// Start-up (shell/startup.cpp).
std::string window_title(const char* path);
void print_banner(const char* program);  // credits, version, usage and key list
void print_key_help();
// Loads `path` into `m`; on failure prints the loader's line ("unable to
// open %s" or "invalid model file %s: %s") and exits with status 1.
void load_or_exit(ModelInstance& m, const char* path);
void init_scene(const char* path);       // needs the main window's context current
void on_reshape(int width, int height);
void request_redraw();

// Main view and frame (shell/main_view.cpp); the frame step itself is
// draw_model_frame (render/view.h).
void display_main();
void render_frame();

// Input (shell/input.cpp): the main window's keyboard and mouse callbacks.
void on_key(unsigned char key, int x, int y);
void on_mouse(int button, int state, int x, int y);
void on_motion(int x, int y);

// Information sub-window (shell/info_window.cpp).
void display_info();
void draw_text(const char* text);
