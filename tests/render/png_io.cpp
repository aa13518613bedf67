/*
 * Reads and writes go through libpng's simplified API with the format fixed to PNG_FORMAT_RGB, and
 * both report failure as false.
 */
#include "tests/render/png_io.h"

#include <png.h>

#include <cstring>

namespace renderfix {

bool read_png(const std::string& path, RgbImage& out) {
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str())) return false;
    image.format = PNG_FORMAT_RGB;
    out.width = int(image.width);
    out.height = int(image.height);
    // The size macro depends on the format set above: 4 x 2 pixels take 24 bytes. Without a
    // background colour libpng composes transparent pixels onto these zeros, so they come out
    // black.
    out.pixels.assign(PNG_IMAGE_SIZE(image), 0);
    if (!png_image_finish_read(&image, nullptr, out.pixels.data(), 0, nullptr)) {
        png_image_free(&image);
        return false;
    }
    return true;
}

bool write_png(const std::string& path, const RgbImage& in) {
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    image.width = png_uint_32(in.width);
    image.height = png_uint_32(in.height);
    image.format = PNG_FORMAT_RGB;
    return png_image_write_to_file(&image, path.c_str(), 0, in.pixels.data(), 0, nullptr) != 0;
}

}  // namespace renderfix
