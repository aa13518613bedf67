// A GL context that renders offscreen, into a pbuffer: no window is mapped.
//
// Two ways to get one. EGL on Mesa's surfaceless platform needs no display
// server at all (over SSH, in a container, on a build server); GLX renders on
// the X display named by DISPLAY, and is the only way to share textures with
// a GLX window. Both give a compatibility context with immediate mode, and on
// Mesa's software renderer the same pictures.
//
// The X and EGL types are named by their tags or as the pointers they are
// (the same types as Xlib's Display, GLX's GLXContext and EGL's handles), so
// that including this header pulls in no X or EGL macros.
#pragma once

#include <string>

struct _XDisplay;
struct __GLXcontextRec;

namespace capture {

enum class GlBackend {
    automatic,  // GLX when an X display opens and serves a context, EGL otherwise
    egl,
    glx,
};

// The backend's name on the command line ("egl", "glx"; "auto" for automatic).
const char* backend_name(GlBackend b);
// Reads "egl" or "glx"; false for anything else.
bool parse_backend(const std::string& text, GlBackend& out);

struct OffscreenContext {
    GlBackend backend = GlBackend::automatic;  // egl or glx once made
    // GLX
    _XDisplay* display = nullptr;
    unsigned long pbuffer = 0;  // a GLXPbuffer
    __GLXcontextRec* context = nullptr;
    // EGL (EGLDisplay, EGLSurface, EGLContext)
    void* egl_display = nullptr;
    void* egl_surface = nullptr;
    void* egl_context = nullptr;

    bool made() const { return context != nullptr || egl_context != nullptr; }
};

// A context whose texture objects the offscreen context shares: a window's
// GLX context and the display connection it was made on.
struct ShareWith {
    _XDisplay* display = nullptr;
    __GLXcontextRec* context = nullptr;
};

// Makes a width x height RGB context with a depth buffer through `backend`
// and makes it current. On failure returns false and says why in `error`.
// The context lives until the process ends or it is destroyed.
bool make_offscreen_context(int width, int height, GlBackend backend, OffscreenContext& out, std::string& error);

// The same through GLX on share.display, sharing texture objects with
// share.context.
bool make_shared_offscreen_context(int width, int height, const ShareWith& share, OffscreenContext& out,
                                   std::string& error);

// Makes `c` current again (after another context was).
bool make_current(const OffscreenContext& c);

// Frees the context and its pbuffer (not current at the time) on a display
// that stays open: for a program that makes pictures of changing sizes.
void destroy_offscreen_context(OffscreenContext& c);

}  // namespace capture
