// PNG encoding into memory with stb's header-only writer: the encoder of
// builds that have no libpng (the browser's). It writes the same pixels as
// png_memory.cpp, compressed by its own deflate, so the bytes differ.
#define STB_IMAGE_WRITE_IMPLEMENTATION
#define STBI_WRITE_NO_STDIO
#include <stb_image_write.h>

#include "tools/export/export_model.h"

namespace gltf_export {

namespace {

void append(void* context, void* data, int size) {
    auto* out = static_cast<std::vector<std::uint8_t>*>(context);
    const auto* bytes = static_cast<const std::uint8_t*>(data);
    out->insert(out->end(), bytes, bytes + size);
}

}  // namespace

bool encode_png_rgb(int width, int height, const std::vector<std::uint8_t>& rgb, std::vector<std::uint8_t>& out) {
    out.clear();
    if (width <= 0 || height <= 0 || rgb.size() < std::size_t(width) * std::size_t(height) * 3) return false;
    return stbi_write_png_to_func(append, &out, width, height, 3, rgb.data(), width * 3) != 0;
}

}  // namespace gltf_export
