#include "model/validate.h"

#include <cstdint>
#include <string>

#include "model/model_format.h"

namespace mdl {

namespace {

using std::int64_t;
using std::to_string;

// True when `count` records of `size` bytes at `offset` lie inside the file.
// 64-bit, so neither the product nor the sum can wrap.
bool inside(const FileBuffer& f, int64_t offset, int64_t count, int64_t size) {
    if (count < 0 || offset < 0) return false;
    if (count == 0) return true;
    return offset + count * size <= static_cast<int64_t>(f.size);
}

std::string past_end(const std::string& what, int64_t offset, int64_t count, int64_t size, const FileBuffer& f) {
    return what + " (" + to_string(count) + " x " + to_string(size) + " bytes at offset " + to_string(offset) +
           ") does not lie inside the file of " + to_string(f.size) + " bytes";
}

}  // namespace

std::string check_header_size(const FileBuffer& f) {
    if (f.size < ModelHeader::kSize) {
        return "the file is " + to_string(f.size) + " bytes long, too small for the " +
               to_string(ModelHeader::kSize) + "-byte header";
    }
    return {};
}

std::string check_uploaded_textures(const FileBuffer& f) {
    ModelHeader h{f.data()};
    const int64_t count = h.texture_count(), offset = h.texture_offset();
    if (count < 0) return "texture_count " + to_string(count) + " is negative";
    if (offset == 0 || count == 0) return {};
    if (!inside(f, offset, count, TextureRecord::kSize)) {
        return past_end("the texture array", offset, count, TextureRecord::kSize, f);
    }
    for (int64_t i = 0; i < count; ++i) {
        TextureRecord t{f.data() + offset + i * TextureRecord::kSize};
        const std::string name = "texture " + to_string(i);
        if (t.width() <= 0) return name + ": width " + to_string(t.width()) + " is not above 0";
        if (t.height() <= 0) return name + ": height " + to_string(t.height()) + " is not above 0";
        const int64_t bytes = int64_t(t.width()) * t.height() + int64_t(TextureRecord::kPaletteSize);
        if (!inside(f, t.pixel_offset(), 1, bytes)) {
            return name + ": pixels and palette (" + to_string(bytes) + " bytes at offset " +
                   to_string(t.pixel_offset()) + ") do not lie inside the file of " + to_string(f.size) + " bytes";
        }
    }
    return {};
}

std::string check_main_file(const FileBuffer&) { return {}; }
std::string check_texture_source(const FileBuffer&, const FileBuffer&) { return {}; }
std::string check_skin_refs(const FileBuffer&, const FileBuffer&) { return {}; }
AnimFault check_animations(const FileBuffer&, const FileBuffer[]) { return {}; }

}  // namespace mdl
