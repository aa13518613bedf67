// Animated pictures read back for the tests through the formats' own
// readers: libwebp's animation decoder, giflib's reader. Each frame comes as
// the whole picture shown from its start, composed over the frames before.
#pragma once

#include <string>
#include <vector>

#include "tests/support/png_image.h"

namespace testanim {

struct Frame {
    testimg::Image image;
    long long start = 0;     // in the format's unit: ms for WebP, 1/100 s for GIF
    long long duration = 0;  // the same unit
};

struct Animation {
    int width = 0, height = 0;
    int loop_count = -1;  // 0: endless; -1: the file says nothing
    std::vector<Frame> frames;
    // GIF: the global colour table's size, and whether any frame brings
    // colours of its own (a local table).
    int palette_size = 0;
    bool local_palettes = false;
};

// False with the reason in `error` when the file cannot be read or decoded.
bool read_webp(const std::string& path, Animation& out, std::string& error);
bool read_gif(const std::string& path, Animation& out, std::string& error);

}  // namespace testanim
