// A GL context that renders into a GLX pbuffer on the X display named by
// DISPLAY: no window is mapped, so it works under Xvfb without a desktop.
#pragma once

#include <string>

namespace shot {

// Makes a width x height RGBA context with a depth buffer current. On
// failure returns false and says why in `error`.
bool make_offscreen_context(int width, int height, std::string& error);

}  // namespace shot
