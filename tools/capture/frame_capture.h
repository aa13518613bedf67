// One frame drawn the way the viewer's main window draws it, read back.
#pragma once

#include <cstdint>
#include <vector>

#include "render/view.h"

namespace capture {

// The largest side of a picture penwick-shot and the inspector's shots make,
// in pixels.
constexpr int kMaxPictureSide = 4096;

// The current framebuffer's width x height pixels as RGB rows, top row
// first (GL's rows start at the bottom, PNG's at the top).
std::vector<std::uint8_t> read_back_rgb(int width, int height);

// With a current context of width x height: sets the viewer's render state,
// clears, applies `v`, runs the frame step into `dc` with no elapsed time (the
// instance's frame is drawn as it is) and returns the picture as RGB rows,
// top row first.
std::vector<std::uint8_t> capture_frame(ModelInstance& m, DrawContext& dc, const ViewCamera& v, int width,
                                        int height);

}  // namespace capture
