#include "model/texture_resample.h"

namespace mdl {

std::int32_t texture_output_size(std::int32_t source) {
    std::int32_t out = 1;
    // Stopping at 256 gives the same result as doubling past it and then
    // capping, without overflowing for huge sides.
    if (source > 1) {
        while (out < source && out < kMaxTextureSide) out *= 2;
    }
    return out;
}

void sampling_table(std::int32_t source, std::int32_t out, std::int32_t first[], std::int32_t second[]) {
    // Ratio, sum and product stay in double; only the product is truncated,
    // which keeps the last entry on the last source texel (300 -> 256: 299).
    const double ratio = static_cast<double>(source) / static_cast<double>(out);
    for (std::int32_t i = 0; i < out; ++i) {
        first[i] = static_cast<std::int32_t>((i + 0.25) * ratio);
        second[i] = static_cast<std::int32_t>((i + 0.75) * ratio);
    }
}

ResampledTexture resample_texture(std::int32_t width, std::int32_t height, const std::uint8_t* pixels,
                                  const std::uint8_t* palette) {
    ResampledTexture r;
    r.width = texture_output_size(width);
    r.height = texture_output_size(height);
    std::int32_t col1[kMaxTextureSide], col2[kMaxTextureSide];
    std::int32_t row1[kMaxTextureSide], row2[kMaxTextureSide];
    sampling_table(width, r.width, col1, col2);
    sampling_table(height, r.height, row1, row2);

    r.rgba.resize(std::size_t(r.width) * std::size_t(r.height) * 4);
    std::uint8_t* out = r.rgba.data();
    for (std::int32_t j = 0; j < r.height; ++j) {
        // Row starts as byte offsets; 64-bit since width * height may pass 2^31.
        const std::uint8_t* src1 = pixels + std::int64_t(row1[j]) * width;
        const std::uint8_t* src2 = pixels + std::int64_t(row2[j]) * width;
        for (std::int32_t i = 0; i < r.width; ++i) {
            const std::uint8_t* p1 = palette + 3 * src1[col1[i]];
            const std::uint8_t* p2 = palette + 3 * src1[col2[i]];
            const std::uint8_t* p3 = palette + 3 * src2[col1[i]];
            const std::uint8_t* p4 = palette + 3 * src2[col2[i]];
            for (int c = 0; c < 3; ++c) *out++ = static_cast<std::uint8_t>((p1[c] + p2[c] + p3[c] + p4[c]) >> 2);
            *out++ = 255;
        }
    }
    return r;
}

}  // namespace mdl
