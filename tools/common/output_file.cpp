#include "tools/common/output_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <mutex>
#include <utility>

namespace tools {

namespace {

// The temporary files in flight, for the signal handler to remove. A slot is
// filled before it is marked in use and marked free only after its file is
// gone or renamed, so the handler never reads a half-written path; unlinking
// a path that was just renamed away does nothing.
constexpr int kSlots = 32;
// Writes smaller than this are gathered into one.
constexpr std::size_t kBufferSize = std::size_t(64) << 10;
struct PendingSlot {
    std::atomic<bool> used{false};
    pid_t owner = 0;  // a child made by fork() inherits the table, not the files to remove
    char path[PATH_MAX] = {};
};
PendingSlot g_pending[kSlots];
static_assert(std::atomic<bool>::is_always_lock_free, "the signal handler reads the slots");

void remove_pending_files() {
    const pid_t self = ::getpid();
    for (PendingSlot& s : g_pending) {
        if (s.used.load(std::memory_order_acquire) && s.owner == self) ::unlink(s.path);
    }
}

// Removes what is in flight, then lets the signal end the program as it
// would have (SA_RESETHAND restored the default action on entry).
extern "C" void on_ending_signal(int signal_number) {
    const int saved = errno;
    remove_pending_files();
    ::raise(signal_number);
    errno = saved;
}

// Nothing to do: the write that passed the size limit fails with EFBIG.
extern "C" void on_file_size_signal(int) {}

void install_handler(int signal_number, void (*handler)(int), int flags) {
    struct sigaction current {};
    if (::sigaction(signal_number, nullptr, &current) != 0) return;
    // A program's own handler, or an ignored signal (nohup), is left alone.
    if ((current.sa_flags & SA_SIGINFO) != 0 || current.sa_handler != SIG_DFL) return;
    struct sigaction action {};
    action.sa_handler = handler;
    action.sa_flags = flags;
    sigemptyset(&action.sa_mask);
    ::sigaction(signal_number, &action, nullptr);
}

// Checked at every open rather than once, so that a signal a program set
// back to its default action since is covered again.
void install_cleanup() {
    for (int s : {SIGTERM, SIGINT, SIGHUP, SIGQUIT}) install_handler(s, on_ending_signal, SA_RESETHAND | SA_NODEFER);
    install_handler(SIGXFSZ, on_file_size_signal, SA_RESTART);
    // A program that calls exit() with an output in flight leaves none behind either.
    static std::once_flag once;
    std::call_once(once, [] { std::atexit(remove_pending_files); });
}

int take_slot(const std::string& temp) {
    if (temp.size() >= PATH_MAX) return -1;
    static std::mutex claim;
    const std::lock_guard<std::mutex> lock(claim);
    for (int i = 0; i < kSlots; ++i) {
        PendingSlot& s = g_pending[i];
        if (s.used.load(std::memory_order_relaxed)) continue;
        std::memcpy(s.path, temp.c_str(), temp.size() + 1);
        s.owner = ::getpid();
        s.used.store(true, std::memory_order_release);
        return i;
    }
    return -1;  // more outputs at once than slots: still written safely, only not cleaned up on a signal
}

void free_slot(int& slot) {
    if (slot >= 0) g_pending[slot].used.store(false, std::memory_order_release);
    slot = -1;
}

std::string folder_of(const std::string& path) {
    const std::size_t slash = path.find_last_of('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

// A name of our own beside the target: hidden, with the target's name (cut
// short to stay within a file name's limit) and a suffix no other writer
// uses at the same moment.
std::string temp_name(const std::string& target, unsigned attempt) {
    const std::size_t slash = target.find_last_of('/');
    const std::string dir = slash == std::string::npos ? std::string() : target.substr(0, slash + 1);
    std::string name = slash == std::string::npos ? target : target.substr(slash + 1);
    if (name.size() > 200) name.resize(200);
    static std::atomic<unsigned> counter{0};
    timespec now{};
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    const unsigned long long mix = (static_cast<unsigned long long>(::getpid()) << 32) ^
                                   static_cast<unsigned long long>(now.tv_nsec) ^ (counter.fetch_add(1) * 2654435761u) ^
                                   attempt;
    char suffix[32];
    std::snprintf(suffix, sizeof suffix, ".%012llx.part", mix & 0xFFFFFFFFFFFFull);
    return dir + "." + name + suffix;
}

std::string message(const char* what, const std::string& path, int error_number) {
    return std::string(what) + " " + path + ": " + std::strerror(error_number);
}

}  // namespace

OutputFile::~OutputFile() { discard(); }

OutputFile::OutputFile(OutputFile&& other) noexcept { *this = std::move(other); }

OutputFile& OutputFile::operator=(OutputFile&& other) noexcept {
    if (this == &other) return *this;
    discard();
    path_ = std::move(other.path_);
    target_ = std::move(other.target_);
    temp_ = std::move(other.temp_);
    fd_ = std::exchange(other.fd_, -1);
    buffer_ = std::move(other.buffer_);
    slot_ = std::exchange(other.slot_, -1);
    write_errno_ = other.write_errno_;
    keep_owner_ = other.keep_owner_;
    mode_ = other.mode_;
    uid_ = other.uid_;
    gid_ = other.gid_;
    finished_ = other.finished_;
    other.temp_.clear();
    return *this;
}

bool OutputFile::open(const std::string& path, std::string& error) {
    discard();
    path_ = path;
    target_ = path;
    write_errno_ = 0;
    keep_owner_ = false;
    finished_ = false;
    install_cleanup();

    struct stat st {};
    if (::lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
        // Replace the file the link names, not the link.
        char resolved[PATH_MAX];
        if (::realpath(path.c_str(), resolved)) target_ = resolved;
    }
    if (::stat(target_.c_str(), &st) == 0) {
        if (S_ISDIR(st.st_mode)) return fail("cannot write", EISDIR, error);
        if (!S_ISREG(st.st_mode)) {
            // A device or a pipe: there is no file to keep, and renaming over
            // it would replace the device node itself.
            fd_ = ::open(target_.c_str(), O_WRONLY | O_TRUNC | O_NOCTTY | O_CLOEXEC);
            if (fd_ < 0) return fail("cannot write", errno, error);
            return true;
        }
        keep_owner_ = true;
        mode_ = st.st_mode & 07777;
        uid_ = st.st_uid;
        gid_ = st.st_gid;
    }

    int fd = -1;
    for (unsigned attempt = 0; attempt < 100 && fd < 0; ++attempt) {
        temp_ = temp_name(target_, attempt);
        // Known to the signal handler before the file exists: a signal that
        // comes the moment it is created still finds it.
        slot_ = take_slot(temp_);
        // 0666 less the umask, as the target would get if it were created directly.
        fd = ::open(temp_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0) free_slot(slot_);
        if (fd < 0 && errno != EEXIST) break;
    }
    if (fd < 0) {
        const int why = errno;
        temp_.clear();
        // The reason for the target, as a direct open would have put it.
        return fail("cannot write", why, error);
    }
    fd_ = fd;
    return true;
}

void OutputFile::write_through(const std::uint8_t* bytes, std::size_t size) {
    while (size > 0 && write_errno_ == 0) {
        const ssize_t n = ::write(fd_, bytes, size);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            write_errno_ = n < 0 ? errno : EIO;
            return;
        }
        bytes += n;
        size -= std::size_t(n);
    }
}

void OutputFile::write(const void* bytes, std::size_t size) {
    if (fd_ < 0 || size == 0 || write_errno_ != 0) return;
    const auto* b = static_cast<const std::uint8_t*>(bytes);
    if (buffer_.size() + size <= kBufferSize) {
        buffer_.insert(buffer_.end(), b, b + size);
        return;
    }
    write_through(buffer_.data(), buffer_.size());
    buffer_.clear();
    if (size < kBufferSize) {
        buffer_.insert(buffer_.end(), b, b + size);
    } else {
        write_through(b, size);
    }
}

void OutputFile::close_descriptor() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    buffer_.clear();
}

bool OutputFile::fail(const char* what, int error_number, std::string& error) {
    error = message(what, path_, error_number);
    discard();
    return false;
}

bool OutputFile::finish(std::string& error) {
    if (fd_ < 0) return fail("cannot finish writing", EBADF, error);
    write_through(buffer_.data(), buffer_.size());
    buffer_.clear();
    if (write_errno_ != 0) return fail("cannot finish writing", write_errno_, error);
    if (!temp_.empty()) {
        // The bytes reach the disk before the name does, so a crash after the
        // rename cannot leave an empty or partial file under the target's name.
        if (::fsync(fd_) != 0) return fail("cannot finish writing", errno, error);
        if (keep_owner_) {
            // Owner first: changing it clears the set-user-ID and set-group-ID bits.
            // Only the superuser may give a file away, so a failure keeps ours.
            struct stat now {};
            if (::fstat(fd_, &now) == 0 && (now.st_uid != uid_ || now.st_gid != gid_)) {
                if (::fchown(fd_, uid_, gid_) != 0) { /* not ours to give away */ }
            }
            if (::fchmod(fd_, mode_) != 0) return fail("cannot finish writing", errno, error);
        }
    }
    const int fd = std::exchange(fd_, -1);
    if (::close(fd) != 0 && errno != EINTR) return fail("cannot finish writing", errno, error);
    finished_ = true;
    return true;
}

bool OutputFile::commit(std::string& error) {
    if (!finished_ && !finish(error)) return false;
    finished_ = false;
    if (temp_.empty()) return true;  // written in place
    if (std::rename(temp_.c_str(), target_.c_str()) != 0) return fail("cannot finish writing", errno, error);
    temp_.clear();
    free_slot(slot_);
    // The rename itself reaches the disk with the folder; a folder that cannot
    // be synced (some file systems refuse) still holds the complete file.
    const int dir = ::open(folder_of(target_).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
    return true;
}

void OutputFile::discard() {
    close_descriptor();
    if (!temp_.empty()) ::unlink(temp_.c_str());
    temp_.clear();
    free_slot(slot_);
    finished_ = false;
}

bool write_file_whole(const std::string& path, std::span<const std::uint8_t> bytes, std::string& error) {
    OutputFile out;
    if (!out.open(path, error)) return false;
    out.write(bytes.data(), bytes.size());
    return out.commit(error);
}

bool commit_all(std::span<OutputFile> files, std::string& error) {
    for (OutputFile& f : files) {
        if (!f.finish(error)) {
            for (OutputFile& g : files) g.discard();
            return false;
        }
    }
    for (OutputFile& f : files) {
        if (!f.commit(error)) {
            for (OutputFile& g : files) g.discard();
            return false;
        }
    }
    return true;
}

}  // namespace tools
