/*
 * Decodes 8-bit colour PNG files through libpng into packed RGB and counts the pixels in which two
 * such pictures differ. The reader drops alpha, so the comparison can step through both buffers
 * three bytes at a time.
 */
#include "tests/tools/png_read.h"

#include <png.h>

#include <cstdio>
#include <cstdlib>

namespace pngread {

bool read(const std::string& path, Image& out) {
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return false;
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, nullptr);
        std::fclose(f);
        return false;
    }
    png_init_io(png, f);
    png_read_info(png, info);
    const int type = png_get_color_type(png, info);
    if (png_get_bit_depth(png, info) != 8 || (type != PNG_COLOR_TYPE_RGB && type != PNG_COLOR_TYPE_RGBA)) {
        png_destroy_read_struct(&png, &info, nullptr);
        std::fclose(f);
        return false;
    }
    if (type == PNG_COLOR_TYPE_RGBA) png_set_strip_alpha(png);
    // Brings the row layout up to date with the alpha strip, which must be requested before this
    // call. Rows then take width * 3 bytes, the spacing the row pointers below rely on.
    png_read_update_info(png, info);
    out.width = static_cast<int>(png_get_image_width(png, info));
    out.height = static_cast<int>(png_get_image_height(png, info));
    out.rgb.assign(std::size_t(out.width) * out.height * 3, 0);
    std::vector<png_bytep> rows(static_cast<std::size_t>(out.height));
    for (int y = 0; y < out.height; ++y) rows[std::size_t(y)] = out.rgb.data() + std::size_t(y) * out.width * 3;
    png_read_image(png, rows.data());
    png_read_end(png, nullptr);
    png_destroy_read_struct(&png, &info, nullptr);
    std::fclose(f);
    return true;
}

int differing_pixels(const Image& a, const Image& b, int tolerance) {
    // Pictures of different sizes have no matching pixels, so the whole area of the first is
    // returned: 64x48 gives 3072.
    if (a.width != b.width || a.height != b.height) return a.width * a.height;
    int count = 0;
    for (std::size_t i = 0; i < a.rgb.size(); i += 3) {
        int most = 0;
        for (int c = 0; c < 3; ++c) most = std::max(most, std::abs(int(a.rgb[i + c]) - int(b.rgb[i + c])));
        if (most > tolerance) ++count;
    }
    return count;
}

}  // namespace pngread
