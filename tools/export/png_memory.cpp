// PNG encoding into memory, for the images embedded in the glTF file.
#include <png.h>

#include <csetjmp>

#include "tools/export/export_model.h"

namespace gltf_export {

namespace {

struct Sink {
    std::vector<std::uint8_t>* bytes;
};

void append(png_structp png, png_bytep data, png_size_t size) {
    Sink* sink = static_cast<Sink*>(png_get_io_ptr(png));
    sink->bytes->insert(sink->bytes->end(), data, data + size);
}

void no_flush(png_structp) {}

// libpng reports its errors by longjmp back to the setjmp below, so the
// jumped-over frame holds no C++ objects and no locals changed after setjmp.
bool encode(png_structp png, png_infop info, Sink* sink, int width, int height, png_bytep* rows) {
    if (setjmp(png_jmpbuf(png))) return false;
    png_set_write_fn(png, sink, append, no_flush);
    png_set_IHDR(png, info, png_uint_32(width), png_uint_32(height), 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    png_write_image(png, rows);
    png_write_end(png, nullptr);
    return true;
}

}  // namespace

bool encode_png_rgb(int width, int height, const std::vector<std::uint8_t>& rgb, std::vector<std::uint8_t>& out) {
    out.clear();
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!png || !info) {
        png_destroy_write_struct(&png, nullptr);
        return false;
    }
    std::vector<png_bytep> rows(static_cast<std::size_t>(height));
    for (int y = 0; y < height; ++y) {
        rows[std::size_t(y)] = const_cast<png_bytep>(rgb.data() + std::size_t(y) * std::size_t(width) * 3);
    }
    Sink sink{&out};
    const bool encoded = encode(png, info, &sink, width, height, rows.data());
    png_destroy_write_struct(&png, &info);
    return encoded;
}

}  // namespace gltf_export
