// Start-up pieces shared by main() and the callbacks: the title, the banner
// and key list, scene set-up, reshape and the redraw request.
#include <GL/freeglut.h>

#include <cstdio>
#include <cstdlib>

#include "penwick_version.h"
#include "shell/viewer.h"

Viewer viewer;

std::string window_title(const char* path) {
    return std::string("Penwick v" PENWICK_VERSION ". Current Model:") + path;
}

void print_banner(const char* program) {
    std::printf("Penwick - a viewer for animated skeletal .mdl models\n");
    std::printf("Written by the Penwick developers\n");
    std::printf("Version " PENWICK_VERSION ". Releasedate: 28th of January 1999\n");
    std::printf("Press 'h' in program for help\n\n");
    std::printf("usage : %s <filename>\n", program);
    std::printf("\nIn program keys:\n");
    print_key_help();
}

void print_key_help() {
    std::printf("left mouse   - pan\n");
    std::printf("right mouse  - rotate\n");
    std::printf("z            - zoom out\n");
    std::printf("x            - zoom in\n");
    std::printf("n            - next sequence\n");
    std::printf("p            - previous sequence\n");
    std::printf("b            - next body\n");
    std::printf("s            - toggle subwindow on/off\n");
    // Pressed keys print while the viewer runs; whoever reads the console
    // should see them at once, also when the process is later killed.
    std::fflush(stdout);
}

void load_or_exit(ModelInstance& m, const char* path) {
    const mdl::LoadError err = m.load(path, viewer.texture_uploader);
    if (!err) return;
    std::fputs(err.message().c_str(), stdout);
    std::fflush(stdout);
    std::exit(1);
}

void init_scene(const char* path) {
    load_or_exit(viewer.model, path);
    viewer.model.apply_start_settings();
    init_render_state(1.0);  // aspect 1.0 whatever the window's shape
}

void on_reshape(int width, int height) {
    // The projection keeps aspect 1.0: a wide window stretches the picture.
    glViewport(0, 0, width, height);
}

void request_redraw() {
    glutSetWindow(viewer.main_window);
    glutPostRedisplay();
    glutSetWindow(viewer.info_window);
    glutPostRedisplay();
}
