// A GL context that renders into a GLX pbuffer on the X display named by
// DISPLAY: no window is mapped, so it works under Xvfb without a desktop.
//
// The X types are named by their tags (the same types as Xlib's Display and
// GLX's GLXContext), so that including this header pulls in no X macros.
#pragma once

#include <string>

struct _XDisplay;
struct __GLXcontextRec;

namespace capture {

struct OffscreenContext {
    _XDisplay* display = nullptr;
    unsigned long pbuffer = 0;  // a GLXPbuffer
    __GLXcontextRec* context = nullptr;
};

// A context whose texture objects the offscreen context shares: a window's
// GLX context and the display connection it was made on.
struct ShareWith {
    _XDisplay* display = nullptr;
    __GLXcontextRec* context = nullptr;
};

// Makes a width x height RGB context with a depth buffer and makes it
// current. With `share` set it is made on share.display and shares texture
// objects with share.context. On failure returns false and says why in
// `error`. The context lives until the process ends, like the viewer's window.
bool make_offscreen_context(int width, int height, OffscreenContext& out, std::string& error,
                            const ShareWith& share = {});

// Makes `c` current again (after another context was).
bool make_current(const OffscreenContext& c);

// Frees the context and its pbuffer (not current at the time) on a display
// that stays open: for a program that makes pictures of changing sizes.
void destroy_offscreen_context(OffscreenContext& c);

}  // namespace capture
