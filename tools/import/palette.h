// RGB pixels as 8-bit palette indices: exact when the image has at most 256
// colours, otherwise reduced by Heckbert's median cut, each colour then
// mapped to its nearest palette entry.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

namespace gltf_import {

// `rgb` holds three bytes per pixel; `indices` gets one per pixel. Returns
// the number of palette entries used (unused entries are black).
int palettize(const std::vector<std::uint8_t>& rgb, std::vector<std::uint8_t>& indices,
              std::array<std::uint8_t, 768>& palette);

}  // namespace gltf_import
