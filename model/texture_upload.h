// Turning a palettized texture into a GL texture object: the resampled image
// (model/texture_resample.h) handed to the current GL context.
#pragma once

#include <cstdint>

#include "model/model_loader.h"
#include "model/texture_resample.h"

namespace mdl {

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

}  // namespace mdl
