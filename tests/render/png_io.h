// Reading and writing 8-bit RGB PNG files for the reference image test.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace renderfix {

struct RgbImage {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> pixels;  // rows top to bottom, 3 bytes a pixel
};

bool read_png(const std::string& path, RgbImage& out);
bool write_png(const std::string& path, const RgbImage& image);

}  // namespace renderfix
