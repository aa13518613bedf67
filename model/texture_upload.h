// Turning a palettized texture into a GL texture object.
#pragma once

#include <cstdint>

namespace mdl {

// Resamples the texture of `texture_record` (its width and height are read
// from the record) to power-of-two sides of at most 256, expands the palette
// to RGBA, hands the image to GL under the next texture name (1, 2, 3, ... in
// upload order, never reused) and stores that name in the record's
// pixel_offset. Needs a current GL context.
void upload_texture(std::uint8_t* texture_record, const std::uint8_t* pixels, const std::uint8_t* palette);

}  // namespace mdl
