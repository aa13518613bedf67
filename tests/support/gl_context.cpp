#include "tests/support/gl_context.h"

#include <GL/glx.h>

#include <cstdio>

namespace testgl {

bool make_current(int width, int height) {
    static Display* display = nullptr;
    static GLXContext context = nullptr;
    static GLXPbuffer pbuffer = 0;
    if (context) {
        // One context serves the whole test process; later callers share it.
        return glXMakeContextCurrent(display, pbuffer, pbuffer, context);
    }
    display = XOpenDisplay(nullptr);
    if (!display) {
        std::fprintf(stderr, "gl_context: cannot open X display (is DISPLAY set?)\n");
        return false;
    }
    const int attributes[] = {GLX_DRAWABLE_TYPE, GLX_PBUFFER_BIT, GLX_RENDER_TYPE, GLX_RGBA_BIT,
                              GLX_RED_SIZE,      8,               GLX_GREEN_SIZE,  8,
                              GLX_BLUE_SIZE,     8,               GLX_ALPHA_SIZE,  8,
                              GLX_DEPTH_SIZE,    16,
                              // Mesa's software path fails (BadMatch in
                              // PutImage) when it flushes a single-buffered
                              // pbuffer with alpha; a back buffer stays in
                              // client memory and reads back fine.
                              GLX_DOUBLEBUFFER,  True,            None};
    int count = 0;
    GLXFBConfig* configs = glXChooseFBConfig(display, DefaultScreen(display), attributes, &count);
    if (!configs || count == 0) {
        std::fprintf(stderr, "gl_context: no pbuffer configuration\n");
        return false;
    }
    const int pbuffer_attributes[] = {GLX_PBUFFER_WIDTH, width, GLX_PBUFFER_HEIGHT, height, None};
    pbuffer = glXCreatePbuffer(display, configs[0], pbuffer_attributes);
    context = glXCreateNewContext(display, configs[0], GLX_RGBA_TYPE, nullptr, True);
    XFree(configs);
    if (!context || !pbuffer) {
        std::fprintf(stderr, "gl_context: cannot create a context\n");
        return false;
    }
    return glXMakeContextCurrent(display, pbuffer, pbuffer, context);
}

}  // namespace testgl
