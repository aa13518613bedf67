// The viewer shell: windows, the camera view, input and the information panel.
//
// Everything the viewer keeps between callbacks is one Viewer, `viewer`. The
// GLUT callbacks are thin wrappers over the view rules (view_rules/), which
// run without a window.
#pragma once

#include <cstdint>
#include <string>

#include "model/texture_upload.h"
#include "pose/model_instance.h"
#include "render/draw_context.h"
#include "view_rules/view_state.h"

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
