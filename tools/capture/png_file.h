// Writing an RGB image as PNG through libpng.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace capture {

// `rgb` holds height rows of width * 3 bytes, top row first. On failure
// returns false and says why in `error`.
bool write_png_rgb(const std::string& path, int width, int height, const std::vector<std::uint8_t>& rgb,
                   std::string& error);

}  // namespace capture
