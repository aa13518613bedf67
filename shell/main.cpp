// penwick MODEL.mdl: shows an animated skeletal model in a GLUT window.
#include <GL/freeglut.h>

#include <cstdio>
#include <string>

#include "shell/viewer.h"

int main(int argc, char** argv) {
    const char* program = argc > 0 ? argv[0] : "penwick";
    if (argc != 2) {
        print_banner(program);
        return 1;
    }
    // Built before glutInit, which may take options out of argv.
    const std::string title = window_title(argv[1]);

    glutInitWindowSize(512, 512);
    glutInit(&argc, argv);
    if (argc != 2) {
        // GLUT took the only argument as one of its own options.
        print_banner(program);
        return 1;
    }
    glutInitDisplayMode(GLUT_DOUBLE | GLUT_RGBA | GLUT_ALPHA | GLUT_DEPTH);
    viewer.main_window = glutCreateWindow(title.c_str());

    init_scene(argv[1]);

    glutDisplayFunc(display_main);
    glutKeyboardFunc(on_key);
    glutReshapeFunc(on_reshape);
    glutMouseFunc(on_mouse);
    glutMotionFunc(on_motion);

    viewer.info_window = glutCreateSubWindow(viewer.main_window, 2, 2, 260, 80);
    glutDisplayFunc(display_info);
    glutReshapeFunc(on_reshape);

    glutMainLoop();
    return 0;
}
