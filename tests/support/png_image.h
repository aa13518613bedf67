// RGB pictures for the tests: reading and writing PNG files and comparing
// two pictures pixel by pixel.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace testimg {

struct Image {
    int width = 0, height = 0;
    std::vector<std::uint8_t> rgb;  // top row first, 3 bytes a pixel
    const std::uint8_t* at(int x, int y) const { return rgb.data() + (std::size_t(y) * std::size_t(width) + x) * 3; }
};

// False when the file cannot be read as a PNG; any PNG is converted to 8-bit
// RGB (alpha dropped). Through libpng's simplified API, which reports errors
// by return value: no setjmp in a frame that holds C++ objects.
bool read_png(const std::string& path, Image& out);

// Through penwick-shot's own writer.
bool write_png(const std::string& path, const Image& image);

struct Difference {
    bool same_size = false;
    int differing = 0;  // pixels whose largest channel difference exceeds the tolerance; all when sizes differ
    double mean = 0;    // mean absolute channel difference, 0 .. 255
};

// Compares `actual` with `expected`. With `diff`, also draws the differing
// pixels in full red over a dimmed copy of `expected`.
Difference compare_images(const Image& actual, const Image& expected, int tolerance, Image* diff = nullptr);

}  // namespace testimg
