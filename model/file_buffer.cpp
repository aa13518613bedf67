#include "model/file_buffer.h"

#include <cstring>

namespace mdl {

FileBuffer make_file_buffer(const std::uint8_t* bytes, std::size_t size) {
    FileBuffer b;
    b.storage.assign(size + kTailPadding, 0);
    if (size != 0) std::memcpy(b.storage.data(), bytes, size);
    b.size = size;
    return b;
}

}  // namespace mdl
