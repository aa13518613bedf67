// Turning a palettized texture into a GL texture object.
#pragma once

#include <cstdint>
#include <vector>

#include "model/model_loader.h"

namespace mdl {

constexpr std::int32_t kMaxTextureSide = 256;

// Uploads into the current GL context. Names are handed out in upload order
// (1, 2, 3, ..., never reused) from this uploader's counter; one uploader per
// GL context keeps them apart, and a fresh one starts again at 1.
struct GlTextureUploader {
    std::int32_t next_texture_name = 1;
};

// Resamples the texture of `texture_record` (its width and height are read
// from the record) to power-of-two sides of at most 256, expands the palette
// to RGBA, hands the image to GL under the uploader's next texture name and
// returns that name. Needs a current GL context.
std::int32_t upload_texture(GlTextureUploader& uploader, const std::uint8_t* texture_record,
                            const std::uint8_t* pixels, const std::uint8_t* palette);

// The loader's hook for `uploader`.
TextureUploader gl_texture_uploader(GlTextureUploader& uploader);

// The pieces of the upload that need no GL, for tests and tools.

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
ResampledTexture resample_texture(std::int32_t width, std::int32_t height, const std::uint8_t* pixels,
                                  const std::uint8_t* palette);

}  // namespace mdl
