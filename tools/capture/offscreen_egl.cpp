/*
 * Makes, binds and frees OpenGL contexts that draw into EGL pbuffers without a window system.
 * make_egl_context takes the one display from surfaceless_display, picks a configuration, binds
 * desktop OpenGL, then creates the pbuffer and the context and makes them current. The handles
 * travel in OffscreenContext, which the other two functions read back. The display is shared state
 * that outlives each context, so destroying a context leaves it initialised.
 */
#include <EGL/egl.h>
#include <EGL/eglext.h>

#include <cstring>

#include "tools/capture/offscreen_backends.h"

namespace capture {

namespace {

std::string egl_error_text(EGLint code) {
    switch (code) {
        case EGL_NOT_INITIALIZED: return "EGL_NOT_INITIALIZED";
        case EGL_BAD_ALLOC: return "EGL_BAD_ALLOC";
        case EGL_BAD_ATTRIBUTE: return "EGL_BAD_ATTRIBUTE";
        case EGL_BAD_CONFIG: return "EGL_BAD_CONFIG";
        case EGL_BAD_DISPLAY: return "EGL_BAD_DISPLAY";
        case EGL_BAD_MATCH: return "EGL_BAD_MATCH";
        case EGL_BAD_PARAMETER: return "EGL_BAD_PARAMETER";
        default: return "EGL error " + std::to_string(code);
    }
}

// Matches whole names in a space-separated list, since strstr alone would also accept a longer
// name that contains this one. Looking for EGL_KHR_image in "EGL_KHR_image_base EGL_KHR_image",
// the first hit is followed by '_' and is passed over; the second ends at the terminator and
// counts. A null list, which a failed query returns, holds nothing.
bool has_extension(const char* list, const char* name) {
    if (!list) return false;
    const std::size_t n = std::strlen(name);
    for (const char* p = list; (p = std::strstr(p, name)) != nullptr; p += n) {
        if ((p == list || p[-1] == ' ') && (p[n] == ' ' || p[n] == '\0')) return true;
    }
    return false;
}

// The surfaceless display, initialised once per process: EGL hands out one
// display per platform and native display, and terminating it would end
// every context made on it.
EGLDisplay surfaceless_display(std::string& error) {
    static EGLDisplay display = EGL_NO_DISPLAY;
    static std::string why;
    // The static initialiser runs once, even with several threads calling. A failure is kept as
    // well: later calls do not try again but give the same reason from `why`.
    static const bool ready = [] {
        // Querying without a display asks for the client extensions, those available before a
        // display exists.
        if (!has_extension(eglQueryString(EGL_NO_DISPLAY, EGL_EXTENSIONS), "EGL_MESA_platform_surfaceless")) {
            why = "this EGL has no surfaceless platform (EGL_MESA_platform_surfaceless)";
            return false;
        }
        auto get_platform_display =
            reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(eglGetProcAddress("eglGetPlatformDisplayEXT"));
        if (!get_platform_display) {
            why = "this EGL has no eglGetPlatformDisplayEXT";
            return false;
        }
        display = get_platform_display(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
        EGLint major = 0, minor = 0;
        // EGL_NO_DISPLAY ends the test before eglInitialize is tried.
        if (display == EGL_NO_DISPLAY || !eglInitialize(display, &major, &minor)) {
            why = "cannot initialise EGL's surfaceless platform (" + egl_error_text(eglGetError()) + ")";
            return false;
        }
        return true;
    }();
    if (!ready) error = why;
    return ready ? display : EGL_NO_DISPLAY;
}

}  // namespace

bool make_egl_context(int width, int height, OffscreenContext& out, std::string& error) {
    EGLDisplay display = surfaceless_display(error);
    if (display == EGL_NO_DISPLAY) return false;
    // The GLX context's format: RGB of 8 bits a channel and a depth buffer of
    // 24 bits (16 when there is none), so that both draw the same picture.
    EGLConfig config = nullptr;
    EGLint count = 0;
    for (EGLint depth : {24, 16}) {
        // clang-format off
        const EGLint attributes[] = {
            EGL_SURFACE_TYPE, EGL_PBUFFER_BIT,
            EGL_RENDERABLE_TYPE, EGL_OPENGL_BIT,
            EGL_RED_SIZE, 8,
            EGL_GREEN_SIZE, 8,
            EGL_BLUE_SIZE, 8,
            EGL_DEPTH_SIZE, depth,
            EGL_NONE};
        // clang-format on
        if (eglChooseConfig(display, attributes, &config, 1, &count) && count > 0) break;
        // A pass that finds nothing must leave zero here, because the test after the loop tells by
        // `count` alone whether `config` was filled in.
        count = 0;
    }
    if (count == 0) {
        error = "EGL offers no RGB pbuffer configuration for desktop OpenGL with a depth buffer";
        return false;
    }
    // eglCreateContext makes a context for the API bound to the calling thread, which is OpenGL ES
    // until another is bound, so this has to come first.
    if (!eglBindAPI(EGL_OPENGL_API)) {
        error = "EGL cannot bind desktop OpenGL (" + egl_error_text(eglGetError()) + ")";
        return false;
    }
    const EGLint surface_attributes[] = {EGL_WIDTH, width, EGL_HEIGHT, height, EGL_NONE};
    EGLSurface surface = eglCreatePbufferSurface(display, config, surface_attributes);
    if (surface == EGL_NO_SURFACE) {
        error = "cannot create a " + std::to_string(width) + " x " + std::to_string(height) + " EGL pbuffer (" +
                egl_error_text(eglGetError()) + ")";
        return false;
    }
    // No attributes: a compatibility profile, where immediate mode works.
    EGLContext context = eglCreateContext(display, config, EGL_NO_CONTEXT, nullptr);
    // The error text is built before the clean-up, as each further EGL call replaces the code that
    // eglGetError returns.
    if (context == EGL_NO_CONTEXT || !eglMakeCurrent(display, surface, surface, context)) {
        error = "cannot create an EGL OpenGL context (" + egl_error_text(eglGetError()) + ")";
        if (context != EGL_NO_CONTEXT) eglDestroyContext(display, context);
        eglDestroySurface(display, surface);
        return false;
    }
    // Written only after every step has succeeded, so a failure leaves the caller's `out` as it
    // was.
    out = OffscreenContext{};
    out.backend = GlBackend::egl;
    out.egl_display = display;
    out.egl_surface = surface;
    out.egl_context = context;
    return true;
}

// The API binding belongs to the thread, so it is set again here rather than taken over from
// make_egl_context.
bool make_egl_current(const OffscreenContext& c) {
    return eglBindAPI(EGL_OPENGL_API) && eglMakeCurrent(c.egl_display, c.egl_surface, c.egl_surface, c.egl_context);
}

void destroy_egl_context(OffscreenContext& c) {
    // EGL puts off destroying a context that is still current, so it is released from this thread
    // first.
    if (eglGetCurrentContext() == c.egl_context) {
        eglMakeCurrent(c.egl_display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
    }
    if (c.egl_context) eglDestroyContext(c.egl_display, c.egl_context);
    if (c.egl_surface) eglDestroySurface(c.egl_display, c.egl_surface);
}

}  // namespace capture
