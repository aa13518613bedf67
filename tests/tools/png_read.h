// Reading the PNG files the shot tool writes, for comparing pictures.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace pngread {

struct Image {
    int width = 0, height = 0;
    std::vector<std::uint8_t> rgb;  // top row first, 3 bytes a pixel
    const std::uint8_t* at(int x, int y) const { return rgb.data() + (std::size_t(y) * width + x) * 3; }
};

// False when the file is not a readable 8-bit RGB or RGBA PNG (alpha is dropped).
bool read(const std::string& path, Image& out);

// Pixels whose largest channel difference exceeds `tolerance`.
int differing_pixels(const Image& a, const Image& b, int tolerance);

}  // namespace pngread
