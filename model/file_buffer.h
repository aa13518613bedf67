// One model file held whole in memory, as read from disk (or handed over by a
// test or a fuzzer). The bytes are followed by kTailPadding zero bytes: the
// successor read of a stream's last value may land just past the end of its
// file, and must then read 0 rather than whatever lies beyond.
#pragma once

#include <cstddef>
#include <cstdint>
#include <new>
#include <string>
#include <utility>
#include <vector>

namespace mdl {

constexpr std::size_t kTailPadding = 8;

// Memory for file bytes. Growing a buffer leaves the new bytes as they come
// (a read overwrites them at once, so zeroing them first only costs a pass
// over memory); and a buffer of 2 MiB or more starts on a 2 MiB boundary with
// transparent huge pages advised, so reading a file into it takes one page
// fault per 2 MiB rather than one per 4 KiB. The memory is the program's own:
// no file is mapped.
void* allocate_file_bytes(std::size_t bytes);
void free_file_bytes(void* p, std::size_t bytes);

template <class T>
struct FileBytesAllocator {
    using value_type = T;
    FileBytesAllocator() = default;
    template <class U>
    FileBytesAllocator(const FileBytesAllocator<U>&) {}
    T* allocate(std::size_t n) { return static_cast<T*>(allocate_file_bytes(n * sizeof(T))); }
    void deallocate(T* p, std::size_t n) { free_file_bytes(p, n * sizeof(T)); }
    // Default-initialised, not zeroed, when no value is given.
    template <class U>
    void construct(U* p) noexcept {
        ::new (static_cast<void*>(p)) U;
    }
    template <class U, class... Args>
    void construct(U* p, Args&&... args) {
        ::new (static_cast<void*>(p)) U(std::forward<Args>(args)...);
    }
    template <class U>
    bool operator==(const FileBytesAllocator<U>&) const {
        return true;
    }
};

using FileBytes = std::vector<std::uint8_t, FileBytesAllocator<std::uint8_t>>;

struct FileBuffer {
    FileBytes storage;              // size + kTailPadding bytes, the padding zero
    std::size_t size = 0;           // bytes of the file itself
    std::size_t expected_size = 0;  // after a short read: the size the file claimed
    int changing_reads = 0;         // after a refused read: how many reads each saw the file change

    bool empty() const { return storage.empty(); }
    const std::uint8_t* data() const { return storage.data(); }
    std::uint8_t* data() { return storage.data(); }
};

// Copies `size` bytes into a padded buffer.
FileBuffer make_file_buffer(const std::uint8_t* bytes, std::size_t size);

// How reading a file from disk ended.
enum class DiskRead : std::uint8_t {
    ok,
    unable_to_open,  // missing, unreadable, or not a regular file (a folder, a pipe, a device, a socket)
    short_read,      // fewer bytes than the file claimed: out.size read of out.expected_size
    kept_changing,   // another program kept writing it: none of out.changing_reads reads saw one version
};

// Reads the regular file at `path` whole into `out`, as one version of it.
// What the path names is looked at before it is opened, and the open cannot
// block, so a pipe or a device is refused at once instead of waited on or
// read without end. A file whose size the system gives as 0 (as /proc does)
// is read to its end. The file's size and times before and after a read
// must agree, and its last change must lie a little (25 ms) before the read
// began by the clock that stamps files, so that a writer between two of its
// writes is not taken for one that has finished; otherwise the read is done
// again, a bounded number of times, after a pause.
DiskRead read_disk_bytes(const std::string& path, FileBuffer& out);

}  // namespace mdl
