#include "model/file_buffer.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <ctime>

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

namespace {

// Offsets are int32, so nothing past 2 GiB can be addressed.
constexpr std::size_t kLargestFile = 0x7FFFFFFF;
constexpr int kReadAttempts = 10;
constexpr std::int64_t kSecond = 1000000000;
// How long a file must have been left alone to be read as finished.
constexpr std::int64_t kQuiet = 25000000;
// Files are read by content in pieces that double from this size.
constexpr std::size_t kFirstPiece = std::size_t(64) << 10;

// The clock file changes are stamped with: a change made after this clock
// was read carries a time no earlier than what it read.
#ifdef CLOCK_REALTIME_COARSE
constexpr clockid_t kFileClock = CLOCK_REALTIME_COARSE;
#else
constexpr clockid_t kFileClock = CLOCK_REALTIME;
#endif

std::int64_t nanoseconds(const timespec& t) { return std::int64_t(t.tv_sec) * kSecond + t.tv_nsec; }

std::int64_t file_clock_now() {
    timespec t{};
    ::clock_gettime(kFileClock, &t);
    return nanoseconds(t);
}

std::int64_t file_clock_tick() {
    timespec t{};
    if (::clock_getres(kFileClock, &t) != 0) return 10000000;
    return std::clamp<std::int64_t>(nanoseconds(t), 1, 100000000);
}

void pause_for(std::int64_t ns) {
    timespec t{static_cast<time_t>(ns / kSecond), static_cast<long>(ns % kSecond)};
    while (::nanosleep(&t, &t) != 0 && errno == EINTR) {
    }
}

bool same_version(const struct stat& a, const struct stat& b) {
    return a.st_ino == b.st_ino && a.st_size == b.st_size && nanoseconds(a.st_mtim) == nanoseconds(b.st_mtim) &&
           nanoseconds(a.st_ctim) == nanoseconds(b.st_ctim);
}

// Up to `size` bytes from `offset`; fewer at the end of the file or on an error.
std::size_t read_at(int fd, std::uint8_t* into, std::size_t size, std::size_t offset) {
    std::size_t got = 0;
    while (got < size) {
        const ssize_t n = ::pread(fd, into + got, size - got, static_cast<off_t>(offset + got));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        got += std::size_t(n);
    }
    return got;
}

// A file whose size the system does not know: read until it ends. Returns
// the bytes read, or kLargestFile + 1 for a file longer than a model can be.
std::size_t read_to_end(int fd, FileBuffer& out) {
    std::size_t got = 0, piece = kFirstPiece;
    for (;;) {
        out.storage.resize(got + piece + kTailPadding);
        const std::size_t n = read_at(fd, out.storage.data() + got, piece, got);
        got += n;
        if (n < piece) return got;
        if (got > kLargestFile) return kLargestFile + 1;
        piece = std::min(piece * 2, kLargestFile + 1 - got);
    }
}

enum class Attempt { whole, short_read, changed, too_recent };

// One read of the whole file, and whether it saw one version of it.
Attempt read_once(int fd, FileBuffer& out, std::int64_t& changed_at) {
    const std::int64_t started = file_clock_now();
    struct stat before {}, after {};
    if (::fstat(fd, &before) != 0) before.st_size = 0;
    const std::size_t claimed = before.st_size < 0 ? 0 : static_cast<std::size_t>(before.st_size);
    out.size = 0;
    out.expected_size = 0;
    std::size_t got = 0;
    bool grew = false;
    if (claimed > kLargestFile) {
        // Not allocated: refused as a read that came up short.
        out.storage.assign(kTailPadding, 0);
        out.expected_size = claimed;
        return Attempt::short_read;
    }
    if (claimed == 0) {
        got = read_to_end(fd, out);
        if (got > kLargestFile) {
            out.storage.assign(kTailPadding, 0);
            out.expected_size = got;
            return Attempt::short_read;
        }
        // One allocation of the file's size, as for a file whose size is known.
        FileBytes exact(got + kTailPadding);
        std::memcpy(exact.data(), out.storage.data(), got);
        out.storage.swap(exact);
    } else {
        // Read straight into memory that was not zeroed first; only what the
        // read did not fill (the padding, and after a short read the rest) is.
        out.storage.resize(claimed + kTailPadding);
        got = read_at(fd, out.storage.data(), claimed, 0);
        std::uint8_t probe = 0;
        grew = got == claimed && read_at(fd, &probe, 1, claimed) == 1;
    }
    std::memset(out.storage.data() + got, 0, out.storage.size() - got);
    out.size = got;
    if (::fstat(fd, &after) != 0 || !same_version(before, after) || grew) return Attempt::changed;
    // A change stamped at or after the read began may have come in the same
    // tick as another one during the read, which the times cannot tell
    // apart; and a writer that changed the file a moment ago may only be
    // between two of its writes. A time more than a second ahead is a clock
    // set differently, not a change in progress.
    changed_at = nanoseconds(after.st_mtim);
    if (changed_at >= started - kQuiet && changed_at - started < kSecond) return Attempt::too_recent;
    if (claimed != 0 && got != claimed) {
        out.expected_size = claimed;
        return Attempt::short_read;
    }
    return Attempt::whole;
}

}  // namespace

DiskRead read_disk_bytes(const std::string& path, FileBuffer& out) {
    out = FileBuffer{};
    // What the path names is known before anything is opened: opening a
    // device can have effects of its own, and a pipe would wait for a writer.
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return DiskRead::unable_to_open;
    // Non-blocking in case the path was replaced by a pipe since, which fstat then refuses.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return DiskRead::unable_to_open;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return DiskRead::unable_to_open;
    }
    DiskRead result = DiskRead::kept_changing;
    for (int attempt = 1; attempt <= kReadAttempts; ++attempt) {
        std::int64_t changed_at = 0;
        const Attempt a = read_once(fd, out, changed_at);
        if (a == Attempt::whole || a == Attempt::short_read) {
            result = a == Attempt::whole ? DiskRead::ok : DiskRead::short_read;
            break;
        }
        if (attempt == kReadAttempts) break;
        if (a == Attempt::too_recent) {
            // Until the file has been quiet long enough: a later change then shows.
            pause_for(std::max<std::int64_t>(changed_at + kQuiet - file_clock_now(), 0) + file_clock_tick());
        } else {
            // The writer is at work: give it longer each time (about 0.3 s in all).
            pause_for(std::min<std::int64_t>(std::int64_t(1000000) << (attempt - 1), 50000000));
        }
    }
    ::close(fd);
    if (result == DiskRead::kept_changing) {
        out = FileBuffer{};
        out.storage.assign(kTailPadding, 0);
        out.changing_reads = kReadAttempts;
    }
    return result;
}

}  // namespace mdl
