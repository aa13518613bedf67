/*
 * Moves pictures between PNG files and packed RGB bytes, and measures how far two of them differ.
 * The comparison makes one pass over the bytes, collecting a mean over channels and a count over
 * pixels. It returns before that pass when the sizes do not match.
 */
#include "tests/support/png_image.h"

#include <png.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "tools/capture/png_file.h"

namespace testimg {

bool read_png(const std::string& path, Image& out) {
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str())) return false;
    image.format = PNG_FORMAT_RGB;
    out.width = int(image.width);
    out.height = int(image.height);
    // The zeros matter: with no background given, libpng blends transparent pixels onto what the
    // buffer holds, here black.
    out.rgb.assign(PNG_IMAGE_SIZE(image), 0);
    if (!png_image_finish_read(&image, nullptr, out.rgb.data(), 0, nullptr)) {
        png_image_free(&image);
        return false;
    }
    return true;
}

bool write_png(const std::string& path, const Image& image) {
    std::string error;
    return capture::write_png_rgb(path, image.width, image.height, image.rgb, error);
}

Difference compare_images(const Image& actual, const Image& expected, int tolerance, Image* diff) {
    Difference d;
    d.same_size = actual.width == expected.width && actual.height == expected.height &&
                  actual.rgb.size() == expected.rgb.size();
    if (!d.same_size) {
        // The mean stays 0 and diff is left untouched here, so same_size has to be checked first.
        d.differing = std::max(actual.width * actual.height, expected.width * expected.height);
        return d;
    }
    if (diff) *diff = expected;
    double sum = 0;
    for (std::size_t i = 0; i < actual.rgb.size(); i += 3) {
        int worst = 0;
        for (int c = 0; c < 3; ++c) {
            const int delta = std::abs(int(actual.rgb[i + c]) - int(expected.rgb[i + c]));
            sum += delta;
            worst = std::max(worst, delta);
        }
        // With a tolerance of 24, a largest delta of 24 still passes and 25 counts the pixel once.
        const bool off = worst > tolerance;
        d.differing += off;
        if (diff) {
            for (int c = 0; c < 3; ++c) {
                diff->rgb[i + c] = off ? std::uint8_t(c == 0 ? 255 : 0) : std::uint8_t(expected.rgb[i + c] / 3);
            }
        }
    }
    d.mean = actual.rgb.empty() ? 0 : sum / double(actual.rgb.size());
    return d;
}

}  // namespace testimg
