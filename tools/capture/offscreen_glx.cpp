/*
 * Makes, binds and frees GLX contexts that draw into pbuffers on a display connection the caller
 * owns. Creation picks a framebuffer configuration, builds the pbuffer and the context from that
 * same configuration and makes them current. The handles are then kept in OffscreenContext for the
 * other two functions.
 */
#include <GL/glx.h>

#include "tools/capture/offscreen_backends.h"

namespace capture {

bool make_glx_context(Display* display, int width, int height, GLXContext share, OffscreenContext& out,
                      std::string& error) {
    // RGB with a depth buffer, 24 bits preferred. No alpha channel: the
    // picture does not need one, and Mesa's software path cannot put a
    // 32-bit pbuffer image on a 24-bit server such as Xvfb's default.
    GLXFBConfig* configs = nullptr;
    int count = 0;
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
        // An empty list can still be an allocated one, so it is freed before the next depth is
        // tried; the null then marks the failure after the loop.
        if (configs) XFree(configs);
        configs = nullptr;
    }
    if (!configs) {
        error = "the X display offers no RGBA pbuffer configuration with a depth buffer";
        return false;
    }
    const int pbuffer_attributes[] = {GLX_PBUFFER_WIDTH, width, GLX_PBUFFER_HEIGHT, height, None};
    GLXPbuffer pbuffer = glXCreatePbuffer(display, configs[0], pbuffer_attributes);
    GLXContext context = glXCreateNewContext(display, configs[0], GLX_RGBA_TYPE, share, True);
    // The list can go only now, since both calls above read configs[0] from it.
    XFree(configs);
    // One path covers all three failures and frees whichever of the two objects was made.
    if (!pbuffer || !context || !glXMakeContextCurrent(display, pbuffer, pbuffer, context)) {
        if (context) glXDestroyContext(display, context);
        if (pbuffer) glXDestroyPbuffer(display, pbuffer);
        error = "cannot create an offscreen GLX context";
        return false;
    }
    out = OffscreenContext{};
    out.backend = GlBackend::glx;
    out.display = display;
    out.pbuffer = pbuffer;
    out.context = context;
    return true;
}

bool make_glx_current(const OffscreenContext& c) {
    return glXMakeContextCurrent(c.display, c.pbuffer, c.pbuffer, c.context);
}

// GLX puts off freeing a context that is still current until it is released. The handles in `c`
// keep their old values here; destroy_offscreen_context resets them.
void destroy_glx_context(OffscreenContext& c) {
    if (c.context) glXDestroyContext(c.display, c.context);
    if (c.pbuffer) glXDestroyPbuffer(c.display, c.pbuffer);
}

}  // namespace capture
