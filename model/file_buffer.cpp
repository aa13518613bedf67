#include "model/file_buffer.h"

#include <sys/mman.h>

#include <cstdint>
#include <cstring>

namespace mdl {

namespace {

constexpr std::size_t kHugePage = std::size_t(2) << 20;
constexpr std::size_t kPage = 4096;

std::size_t page_rounded(std::size_t bytes) { return (bytes + kPage - 1) / kPage * kPage; }

}  // namespace

// Under emscripten a partial munmap of an anonymous mapping returns no
// memory, so trimming the mapping to a huge page boundary would leak on
// every load; the heap there has no huge pages anyway, and plain allocation
// is what it does well.
#ifdef __EMSCRIPTEN__
constexpr bool kMapLargeBuffers = false;
#else
constexpr bool kMapLargeBuffers = true;
#endif

void* allocate_file_bytes(std::size_t bytes) {
    if (!kMapLargeBuffers || bytes < kHugePage) return ::operator new(bytes);
    // Map a huge page more than needed, keep the part that starts on a huge
    // page boundary and give the rest back.
    const std::size_t length = page_rounded(bytes);
    void* raw = ::mmap(nullptr, length + kHugePage, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (raw == MAP_FAILED) throw std::bad_alloc();
    const std::uintptr_t start = reinterpret_cast<std::uintptr_t>(raw);
    const std::uintptr_t aligned = (start + kHugePage - 1) / kHugePage * kHugePage;
    if (aligned > start) ::munmap(raw, aligned - start);
    const std::uintptr_t end = start + length + kHugePage;
    if (end > aligned + length) ::munmap(reinterpret_cast<void*>(aligned + length), end - (aligned + length));
    // Only whole huge pages: the last partial one stays in small pages, so a
    // file just over a boundary does not take up to 2 MiB more memory.
    ::madvise(reinterpret_cast<void*>(aligned), bytes / kHugePage * kHugePage, MADV_HUGEPAGE);
    return reinterpret_cast<void*>(aligned);
}

void free_file_bytes(void* p, std::size_t bytes) {
    if (!p) return;
    if (!kMapLargeBuffers || bytes < kHugePage) {
        ::operator delete(p);
        return;
    }
    ::munmap(p, page_rounded(bytes));
}

FileBuffer make_file_buffer(const std::uint8_t* bytes, std::size_t size) {
    FileBuffer b;
    b.storage.resize(size + kTailPadding);
    if (size != 0) std::memcpy(b.storage.data(), bytes, size);
    std::memset(b.storage.data() + size, 0, kTailPadding);
    b.size = size;
    return b;
}

}  // namespace mdl
