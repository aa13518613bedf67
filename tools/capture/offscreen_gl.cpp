#include "tools/capture/offscreen_gl.h"

#include <X11/Xlib.h>

#include <cstdlib>

#include "tools/capture/offscreen_backends.h"

namespace capture {

const char* backend_name(GlBackend b) {
    switch (b) {
        case GlBackend::egl: return "egl";
        case GlBackend::glx: return "glx";
        case GlBackend::automatic: break;
    }
    return "auto";
}

bool parse_backend(const std::string& text, GlBackend& out) {
    for (GlBackend b : {GlBackend::egl, GlBackend::glx}) {
        if (text == backend_name(b)) {
            out = b;
            return true;
        }
    }
    return false;
}

namespace {

// The X display named by DISPLAY, opened once: the connection stays open for
// every GLX context of the process. Null when DISPLAY is unset or empty (so
// that no connection is tried at all) or the server cannot be reached.
Display* x_display() {
    static Display* const display = [] {
        const char* name = std::getenv("DISPLAY");
        return name && *name ? XOpenDisplay(name) : nullptr;
    }();
    return display;
}

constexpr const char* kNoDisplay = "cannot open the X display (is DISPLAY set? Xvfb serves as well)";

}  // namespace

bool make_offscreen_context(int width, int height, GlBackend backend, OffscreenContext& out, std::string& error) {
    if (backend == GlBackend::egl) return make_egl_context(width, height, out, error);
    Display* display = x_display();
    if (backend == GlBackend::glx) {
        if (!display) {
            error = kNoDisplay;
            return false;
        }
        return make_glx_context(display, width, height, nullptr, out, error);
    }
    // A display that is there draws, as a desktop program would; a display
    // that is missing, unreachable or without pbuffers leaves EGL.
    std::string glx_error;
    if (display && make_glx_context(display, width, height, nullptr, out, glx_error)) return true;
    if (make_egl_context(width, height, out, error)) return true;
    if (display) error = glx_error + "; " + error;
    return false;
}

bool make_shared_offscreen_context(int width, int height, const ShareWith& share, OffscreenContext& out,
                                   std::string& error) {
    return make_glx_context(share.display, width, height, share.context, out, error);
}

bool make_current(const OffscreenContext& c) {
    if (c.backend == GlBackend::glx && c.context) return make_glx_current(c);
    if (c.backend == GlBackend::egl && c.egl_context) return make_egl_current(c);
    return false;
}

void destroy_offscreen_context(OffscreenContext& c) {
    if (c.backend == GlBackend::glx) destroy_glx_context(c);
    if (c.backend == GlBackend::egl) destroy_egl_context(c);
    c = OffscreenContext{};
}

}  // namespace capture
