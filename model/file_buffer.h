// One model file held whole in memory, as read from disk (or handed over by a
// test or a fuzzer). The bytes are followed by kTailPadding zero bytes: the
// successor read of a stream's last value may land just past the end of its
// file, and must then read 0 rather than whatever lies beyond.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace mdl {

constexpr std::size_t kTailPadding = 8;

struct FileBuffer {
    std::vector<std::uint8_t> storage;  // size + kTailPadding bytes, the padding zero
    std::size_t size = 0;               // bytes of the file itself
    std::size_t expected_size = 0;      // after a short read: the size the file claimed

    bool empty() const { return storage.empty(); }
    const std::uint8_t* data() const { return storage.data(); }
    std::uint8_t* data() { return storage.data(); }
};

// Copies `size` bytes into a padded buffer.
FileBuffer make_file_buffer(const std::uint8_t* bytes, std::size_t size);

}  // namespace mdl
