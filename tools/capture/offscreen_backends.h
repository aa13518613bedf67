// The GLX and EGL halves of the offscreen context (offscreen_gl.h chooses).
#pragma once

#include "tools/capture/offscreen_gl.h"

namespace capture {

// GLX on `display` (opened by the caller; it stays open), sharing textures
// with `share` when it is not null.
bool make_glx_context(_XDisplay* display, int width, int height, __GLXcontextRec* share, OffscreenContext& out,
                      std::string& error);
bool make_glx_current(const OffscreenContext& c);
void destroy_glx_context(OffscreenContext& c);

// EGL on Mesa's surfaceless platform.
bool make_egl_context(int width, int height, OffscreenContext& out, std::string& error);
bool make_egl_current(const OffscreenContext& c);
void destroy_egl_context(OffscreenContext& c);

}  // namespace capture
