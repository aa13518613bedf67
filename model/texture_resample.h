// Resampling a palettized texture into the RGBA image every renderer uploads:
// no GL here, so the desktop upload, the browser viewer and the tools share
// the same texels.
#pragma once

#include <cstdint>
#include <vector>

namespace mdl {

constexpr std::int32_t kMaxTextureSide = 256;

// Output side for a source side: the smallest power of two not below it,
// at most 256 (1 for sides of 1 or less).
std::int32_t texture_output_size(std::int32_t source);

// Source positions sampled along one axis: first[i] and second[i] are the
// source indices a quarter and three quarters across output texel i, for
// i < out. Positions are computed in double and truncated.
void sampling_table(std::int32_t source, std::int32_t out, std::int32_t first[], std::int32_t second[]);

struct ResampledTexture {
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::vector<std::uint8_t> rgba;  // width * height texels, R G B A, row after row
};

// `pixels` holds width * height palette indices, `palette` 256 RGB entries.
// Sides become powers of two of at most 256; each texel is the mean of four
// source samples.
ResampledTexture resample_texture(std::int32_t width, std::int32_t height, const std::uint8_t* pixels,
                                  const std::uint8_t* palette);

}  // namespace mdl
