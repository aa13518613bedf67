#include "tools/capture/png_file.h"

#include <png.h>
#include <zlib.h>

#include <cerrno>
#include <csetjmp>
#include <cstdio>
#include <cstring>

#include "tools/common/output_file.h"

namespace capture {

namespace {

// The bytes go to the output file, which keeps the first failed write's
// reason (no space, the size limit) for finish() to report; libpng carries
// on to the end instead of stopping with a "Write Error" of its own.
extern "C" void write_to_output(png_structp png, png_bytep bytes, png_size_t size) {
    static_cast<tools::OutputFile*>(png_get_io_ptr(png))->write(bytes, size);
}
extern "C" void flush_nothing(png_structp) {}

// libpng reports its errors by longjmp back to the setjmp below, so the
// jumped-over frame holds no C++ objects and no locals changed after setjmp.
bool encode(png_structp png, png_infop info, tools::OutputFile* out, int width, int height, png_bytep* rows) {
    if (setjmp(png_jmpbuf(png))) return false;
    png_set_write_fn(png, out, write_to_output, flush_nothing);
    // Speed over size, losslessly: a 1920x1080 frame encodes in about a fifth
    // of the time of libpng's defaults (deflate level 6, every row filter
    // tried per row) for a file about 10 % larger. The frames are a flat
    // background around the model, which the Sub filter turns into runs of
    // zeros that run-length matching takes whole.
    png_set_compression_level(png, 1);
    png_set_compression_strategy(png, Z_RLE);
    png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_SUB);
    png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8, PNG_COLOR_TYPE_RGB,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    png_write_image(png, rows);
    png_write_end(png, nullptr);
    return true;
}

}  // namespace

bool write_png_rgb(const std::string& path, int width, int height, const std::vector<std::uint8_t>& rgb,
                   std::string& error) {
    tools::OutputFile out;
    if (!out.open(path, error)) return false;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!png || !info) {
        png_destroy_write_struct(&png, nullptr);
        error = "cannot start the PNG encoder";
        return false;
    }
    std::vector<png_bytep> rows(static_cast<std::size_t>(height));
    for (int y = 0; y < height; ++y) {
        rows[static_cast<std::size_t>(y)] = const_cast<png_bytep>(rgb.data() + std::size_t(y) * width * 3);
    }
    const bool encoded = encode(png, info, &out, width, height, rows.data());
    png_destroy_write_struct(&png, &info);
    // A failed write is the better message, whatever libpng said.
    if (!out.finish(error)) return false;
    if (!encoded) {
        error = "PNG encoding of " + path + " failed";
        return false;
    }
    return out.commit(error);
}

}  // namespace capture
