/*
 * Picks a pbuffer-capable framebuffer configuration, makes a pbuffer and a context from it and
 * binds both to the calling thread. The handles reach the caller only when all of that has worked.
 * From then on make_current rebinds them and destroy_offscreen_context releases them, while the
 * display connection stays open.
 */
#include "tools/capture/offscreen_gl.h"

#include <GL/glx.h>

namespace capture {

bool make_offscreen_context(int width, int height, OffscreenContext& out, std::string& error,
                            const ShareWith& share) {
    Display* display = share.display ? share.display : XOpenDisplay(nullptr);
    if (!display) {
        error = "cannot open the X display (is DISPLAY set? Xvfb serves as well)";
        return false;
    }
    // RGB with a depth buffer, 24 bits preferred. No alpha channel: the
    // picture does not need one, and Mesa's software path cannot put a
    // 32-bit pbuffer image on a 24-bit server such as Xvfb's default.
    GLXFBConfig* configs = nullptr;
    int count = 0;
    // GLX treats the depth size as a minimum, so the pass with 16 matters only when nothing with
    // 24 bits or more exists.
    for (int depth : {24, 16}) {
        // clang-format off
        const int attributes[] = {
            GLX_DRAWABLE_TYPE, GLX_PBUFFER_BIT,
            GLX_RENDER_TYPE, GLX_RGBA_BIT,
            GLX_RED_SIZE, 8,
            GLX_GREEN_SIZE, 8,
            GLX_BLUE_SIZE, 8,
            GLX_DEPTH_SIZE, depth,
            None};
        // clang-format on
        configs = glXChooseFBConfig(display, DefaultScreen(display), attributes, &count);
        if (configs && count > 0) break;
        if (configs) XFree(configs);
        // Back to null, so that the test after the loop also catches a list that came back with no
        // entries.
        configs = nullptr;
    }
    if (!configs) {
        error = "the X display offers no RGBA pbuffer configuration with a depth buffer";
        return false;
    }
    const int pbuffer_attributes[] = {GLX_PBUFFER_WIDTH, width, GLX_PBUFFER_HEIGHT, height, None};
    GLXPbuffer pbuffer = glXCreatePbuffer(display, configs[0], pbuffer_attributes);
    // A null share.context means no sharing. True asks for direct rendering.
    GLXContext context = glXCreateNewContext(display, configs[0], GLX_RGBA_TYPE, share.context, True);
    XFree(configs);
    if (!pbuffer || !context || !glXMakeContextCurrent(display, pbuffer, pbuffer, context)) {
        error = "cannot create an offscreen GL context";
        return false;
    }
    out = OffscreenContext{display, pbuffer, context};
    return true;
}

bool make_current(const OffscreenContext& c) {
    return c.context && glXMakeContextCurrent(c.display, c.pbuffer, c.pbuffer, c.context);
}

void destroy_offscreen_context(OffscreenContext& c) {
    if (c.context) glXDestroyContext(c.display, c.context);
    if (c.pbuffer) glXDestroyPbuffer(c.display, c.pbuffer);
    // Clearing the handles makes a second call do nothing and makes make_current return false.
    c = OffscreenContext{};
}

}  // namespace capture
