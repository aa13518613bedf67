// penwick-inspect MODEL.mdl [--script FILE]: the model inspector. The model
// is drawn with the viewer's frame code beside Dear ImGui panels that pause,
// scrub and slow the animation, drive controllers and blends, pick submodels
// and skins, show textures and the skeleton, and save pictures; the model is
// loaded again when its files change on disk. With --script the lines of
// FILE run instead, and the program ends after them.
#include <GL/freeglut.h>
#include <imgui.h>
#include <imgui_impl_glut.h>
#include <imgui_impl_opengl2.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "inspect/inspector.h"
#include "inspect/mouse_queue.h"
#include "inspect/panels.h"
#include "inspect/scene.h"
#include "inspect/script.h"
#include "model/texture_upload.h"
#include "view_rules/frame_clock.h"
#include "view_rules/input_rules.h"
#include "tools/common/cli_numbers.h"

namespace {

constexpr unsigned kPollMs = 500;  // how often the model's files are looked at
// Frames drawn after the last input event or busy frame before the inspector
// rests: ImGui shows some changes (a hover, an opened list, a released
// button, a saved picture's message) a frame or two after their event.
constexpr int kSettleFrames = 3;

// The inspector's process state in one place: GLUT's callbacks carry no
// user pointer, so they reach it through this one instance.
struct InspectorApp {
    inspect::Inspector inspector;
    ViewState camera_view;     // the camera and the tracking of mouse drags, as in the viewer
    DrawContext inspect_draw;  // drawing's light and scratch, for the window and the shots
    inspect::PanelState ui;
    // Names for the model textures of every load, in the window's context.
    mdl::GlTextureUploader inspect_uploader;
    int window_width = inspect::kPanelWidth + 640;
    int window_height = 640;
    int window = 0;
    std::uint32_t prev_tick = 0;
    // Paused with nothing going on, the inspector draws no frames until an
    // event or a file change: the picture would be the same.
    int settle_frames = kSettleFrames;  // frames still to draw before resting
    bool resting = false;               // no frame is asked for
    bool reload_due = false;            // the file watch saw the files change
    // Mouse events for ImGui, handed over a few a frame (mouse_queue.h).
    inspect::MouseQueue pending_mouse;
    inspect::ShotContext shot_context;  // the offscreen context of the last shot
};
InspectorApp app;

void usage(std::FILE* out) {
    std::fputs(
        "usage: penwick-inspect MODEL.mdl [--script FILE]\n"
        "Shows MODEL.mdl as the viewer draws it, beside panels to pause, scrub and slow\n"
        "the animation, drive its controllers and blends, pick each body part's\n"
        "submodel and the skin, look at its textures and skeleton and save pictures.\n"
        "The model is loaded again when its files change on disk.\n"
        "  --script FILE   run the commands of FILE (one a line) and exit:\n"
        "                  sequence N|NAME, frame F, pause, play, speed X,\n"
        "                  controller I VALUE, aux VALUE, blend AXIS VALUE,\n"
        "                  body PART SUBMODEL, skin N, skeleton on|off,\n"
        "                  wireframe on|off, shot OUT.png [W H], quit\n"
        "  --help          show this text\n"
        "Exit status: 0 done, 1 the model could not be loaded (the viewer's message),\n"
        "2 bad options or a bad script line, 3 a shot could not be rendered or written.\n",
        out);
}

int bad_option(const std::string& why) { return tools::refuse_option("penwick-inspect", why); }

void release_textures(const ModelInstance& m) {
    for (int i = 0; i < inspect::texture_count(m); ++i) {
        const GLuint name = inspect::texture_object(m, i);
        glDeleteTextures(1, &name);
    }
}

// An input event: draw now, and the frames its effect takes to show.
void wake() {
    app.settle_frames = kSettleFrames;
    glutPostWindowRedisplay(app.window);
}

// Looks at the model's files; a change is reloaded by the next frame.
void on_poll_timer(int) {
    if (app.inspector.watch.poll()) {
        app.reload_due = true;
        wake();
    }
    glutTimerFunc(kPollMs, on_poll_timer, 0);
}

// Playing, a drag of the view or of a widget, mouse events still queued for
// ImGui or a reload to do keep the frames coming; after them, the settling
// frames.
bool more_frames_wanted() {
    const bool busy = app.inspector.settings.playing || app.camera_view.drag_mode != DRAG_NONE ||
                      ImGui::IsAnyItemActive() || !app.pending_mouse.empty() || app.reload_due;
    if (busy) {
        app.settle_frames = kSettleFrames;
    } else if (app.settle_frames > 0) {
        --app.settle_frames;
    }
    return busy || app.settle_frames > 0;
}

void reload_files() {
    app.reload_due = false;
    app.inspector.watch.mark_loaded();
    // Model textures take their names from a counter of their own, and ImGui's
    // font texture was given the next free name after them; it makes way
    // while the model's textures are uploaded again, and comes back after.
    ImGui_ImplOpenGL2_DestroyFontsTexture();
    std::unique_ptr<ModelInstance> replaced;
    const mdl::LoadError err =
        inspect::reload_model(app.inspector, mdl::gl_texture_uploader(app.inspect_uploader), replaced);
    ImGui_ImplOpenGL2_CreateFontsTexture();
    if (err) {
        std::fprintf(stderr, "penwick-inspect: %s; showing the last model that loaded\n",
                     app.inspector.reload_problem.c_str());
    } else {
        release_textures(*replaced);
        std::fprintf(stderr, "penwick-inspect: reloaded %s\n", app.inspector.path.c_str());
    }
}

void save_png() {
    app.ui.save_asked = false;
    inspect::ShotRequest shot;
    shot.path = app.ui.png_path;
    shot.width = std::max(app.window_width - inspect::kPanelWidth, 1);
    shot.height = std::max(app.window_height, 1);
    std::string error;
    if (inspect::write_shot(*app.inspector.model, app.inspect_draw, app.inspector.settings, app.camera_view, shot,
                            app.shot_context, error)) {
        app.ui.save_message =
            "wrote " + shot.path + " (" + std::to_string(shot.width) + " x " + std::to_string(shot.height) + ")";
    } else {
        app.ui.save_message = error;
    }
}

void display() {
    const std::uint32_t now = tick_ms();
    // Waking from a rest the animation was paused: no time has passed for it.
    const float dt = app.resting ? 0.0f : elapsed_seconds(app.prev_tick, now);
    app.prev_tick = now;
    app.resting = false;
    if (app.reload_due) reload_files();
    inspect::play_time(*app.inspector.model, app.inspector.settings, dt);

    for (const inspect::MouseEvent& e : inspect::take_frame_events(app.pending_mouse)) {
        if (e.is_button) {
            ImGui_ImplGLUT_MouseFunc(e.button, e.state, e.x, e.y);
        } else {
            ImGui_ImplGLUT_MotionFunc(e.x, e.y);
        }
    }
    ImGui_ImplOpenGL2_NewFrame();
    ImGui_ImplGLUT_NewFrame();
    inspect::build_panels(app.inspector, app.camera_view, app.ui, app.window_height);
    ImGui::Render();

    glViewport(0, 0, app.window_width, app.window_height);
    glClearColor(0.1f, 0.1f, 0.1f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    const int area_width = std::max(app.window_width - inspect::kPanelWidth, 1);
    inspect::draw_scene(*app.inspector.model, app.inspect_draw, app.inspector.settings, app.camera_view,
                        inspect::kPanelWidth, 0, area_width, std::max(app.window_height, 1));
    if (app.ui.save_asked) save_png();

    glViewport(0, 0, app.window_width, app.window_height);
    ImGui_ImplOpenGL2_RenderDrawData(ImGui::GetDrawData());
    glutSwapBuffers();
    if (more_frames_wanted()) {
        glutPostRedisplay();
    } else {
        app.resting = true;
    }
}

void on_window_reshape(int width, int height) {
    app.window_width = width;
    app.window_height = height;
    ImGui_ImplGLUT_ReshapeFunc(width, height);
    wake();
}

// Decided by position: ImGui's own "wants the mouse" is a frame old, and a
// press right after the pointer left the panels would be lost. Only an open
// popup (a combo's list) may reach over the 3-D view.
bool in_view_area(int x) { return x >= inspect::kPanelWidth && !ImGui::IsPopupOpen("", ImGuiPopupFlags_AnyPopupId); }

void on_window_mouse(int button, int state, int x, int y) {
    app.pending_mouse.push_back({true, button, state, x, y});
    wake();
    // A press over the panels is theirs; a release always ends a view drag.
    if (state == GLUT_DOWN && !in_view_area(x)) return;
    apply_button(app.camera_view, button, state, x, y);
}

void on_window_motion(int x, int y) {
    app.pending_mouse.push_back({false, 0, 0, x, y});
    wake();
    apply_motion(app.camera_view, x, y);
}

void on_window_passive_motion(int x, int y) {
    app.pending_mouse.push_back({false, 0, 0, x, y});
    wake();
}

void on_window_wheel(int button, int direction, int x, int y) {
    ImGui_ImplGLUT_MouseWheelFunc(button, direction, x, y);
    wake();
    if (in_view_area(x)) zoom_step(app.camera_view, direction > 0 ? +1 : -1, x);
}

void on_window_key(unsigned char key, int x, int y) {
    ImGui_ImplGLUT_KeyboardFunc(key, x, y);
    wake();
    if (ImGui::GetIO().WantCaptureKeyboard) return;
    if (key == ' ') app.inspector.settings.playing = !app.inspector.settings.playing;
    // The viewer's zoom keys; its sequence and body keys are the panels' here.
    if (key == 'x') zoom_step(app.camera_view, +1, x);
    if (key == 'z') zoom_step(app.camera_view, -1, x);
}

void on_window_special(int key, int x, int y) {
    ImGui_ImplGLUT_SpecialFunc(key, x, y);
    wake();
    if (ImGui::GetIO().WantCaptureKeyboard) return;
    if (key == GLUT_KEY_LEFT) inspect::step_frame(*app.inspector.model, -1);
    if (key == GLUT_KEY_RIGHT) inspect::step_frame(*app.inspector.model, +1);
}

void on_window_key_up(unsigned char key, int x, int y) {
    ImGui_ImplGLUT_KeyboardUpFunc(key, x, y);
    wake();
}

void on_window_special_up(int key, int x, int y) {
    ImGui_ImplGLUT_SpecialUpFunc(key, x, y);
    wake();
}

bool read_text(const std::string& path, std::string& out) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    std::ostringstream text;
    text << in.rdbuf();
    out = text.str();
    return !in.bad();
}

}  // namespace

int main(int argc, char** argv) {
    std::string path, script_path;
    bool scripted = false;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--help" || a == "-h") {
            usage(stdout);
            return 0;
        } else if (a == "--script") {
            if (i + 1 >= argc) return bad_option("--script needs a file name");
            script_path = argv[++i];
            scripted = true;
        } else if (const std::string why = tools::take_model_path(a, path); !why.empty()) {
            return bad_option(why);
        }
    }
    if (path.empty()) return bad_option("no model file given");
    std::string script;
    if (scripted && !read_text(script_path, script)) return bad_option("cannot read the script " + script_path);

    // GLUT gets no options of ours; DISPLAY says where the window goes.
    int glut_argc = 1;
    char* glut_argv[] = {argv[0], nullptr};
    glutInitWindowSize(app.window_width, app.window_height);
    glutInit(&glut_argc, glut_argv);
    glutInitDisplayMode(GLUT_DOUBLE | GLUT_RGBA | GLUT_ALPHA | GLUT_DEPTH);
    glutSetOption(GLUT_ACTION_ON_WINDOW_CLOSE, GLUT_ACTION_GLUTMAINLOOP_RETURNS);
    app.window = glutCreateWindow(("penwick-inspect: " + path).c_str());

    // Loading uploads the textures, so the window's context comes first.
    if (const mdl::LoadError err =
            inspect::open_model(app.inspector, path, mdl::gl_texture_uploader(app.inspect_uploader))) {
        std::fputs(err.message().c_str(), stdout);
        std::fflush(stdout);
        return tools::kExitBadFile;
    }

    if (scripted) {
        // Every line runs before a frame is shown; the program ends with them.
        return inspect::run_script(
            script_path, script, *app.inspector.model, app.inspector.settings,
            [](const inspect::ShotRequest& shot, std::string& error) {
                return inspect::write_shot(*app.inspector.model, app.inspect_draw, app.inspector.settings,
                                           app.camera_view, shot, app.shot_context, error);
            },
            stderr);
    }

    IMGUI_CHECKVERSION();
    ImGui::CreateContext();
    ImGui::GetIO().IniFilename = nullptr;  // the layout is fixed; nothing is written beside the model
    ImGui::StyleColorsDark();
    ImGui_ImplGLUT_Init();
    ImGui_ImplOpenGL2_Init();
    ImGui_ImplGLUT_ReshapeFunc(app.window_width, app.window_height);

    glutDisplayFunc(display);
    glutReshapeFunc(on_window_reshape);
    glutMouseFunc(on_window_mouse);
    glutMotionFunc(on_window_motion);
    glutPassiveMotionFunc(on_window_passive_motion);
    glutMouseWheelFunc(on_window_wheel);
    glutKeyboardFunc(on_window_key);
    glutKeyboardUpFunc(on_window_key_up);
    glutSpecialFunc(on_window_special);
    glutSpecialUpFunc(on_window_special_up);

    app.prev_tick = tick_ms();
    glutTimerFunc(kPollMs, on_poll_timer, 0);
    glutMainLoop();

    ImGui_ImplOpenGL2_Shutdown();
    ImGui_ImplGLUT_Shutdown();
    ImGui::DestroyContext();
    return 0;
}
