// The disk reader's guard against files that change while they are read: a
// file changed a moment ago is read once it has been left alone, a file
// written to without pause is refused with the reason, and file times set
// far ahead (a clock set differently) do not hold a read up.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "model/file_buffer.h"
#include "model/model_loader.h"
#include "tests/support/temp_dir.h"

namespace {

using Clock = std::chrono::steady_clock;

std::vector<std::uint8_t> pattern(std::size_t size) {
    std::vector<std::uint8_t> b(size);
    for (std::size_t i = 0; i < size; ++i) b[i] = std::uint8_t(i * 7 + 3);
    return b;
}

void write_with_time(const std::string& path, const std::vector<std::uint8_t>& bytes, double seconds_from_now) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::write(fd, bytes.data(), bytes.size()), ssize_t(bytes.size()));
    timespec now{};
    ::clock_gettime(CLOCK_REALTIME, &now);
    const long long at = (long long)now.tv_sec * 1000000000LL + now.tv_nsec + (long long)(seconds_from_now * 1e9);
    const timespec times[2] = {{time_t(at / 1000000000LL), long(at % 1000000000LL)},
                               {time_t(at / 1000000000LL), long(at % 1000000000LL)}};
    ASSERT_EQ(::futimens(fd, times), 0);
    ::close(fd);
}

// Each file is read whole; how long the read waited shows which rule held.
TEST(ChangingFiles, AFileIsReadOnceItHasBeenLeftAlone) {
    const struct {
        const char* what;
        double changed;  // seconds from now
        double at_least, below;  // bounds of the read's time, seconds
    } cases[] = {
        {"changed an hour ago", -3600, 0, 1},
        {"changed just now", 0, 0.02, 2},      // waits until quiet for 25 ms
        {"stamped 0.3 s ahead", 0.3, 0.3, 3},  // waits until the clock has passed it
        {"stamped a day ahead", 86400, 0, 1},  // another clock, not a writer: no wait
    };
    const std::vector<std::uint8_t> bytes = pattern(5000);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string path = testfs::temp_path("timed.bin");
        write_with_time(path, bytes, c.changed);
        mdl::FileBuffer b;
        const Clock::time_point start = Clock::now();
        ASSERT_EQ(mdl::read_disk_bytes(path, b), mdl::DiskRead::ok);
        const double took = std::chrono::duration<double>(Clock::now() - start).count();
        EXPECT_GE(took, c.at_least);
        EXPECT_LT(took, c.below);
        ASSERT_EQ(b.size, bytes.size());
        EXPECT_TRUE(std::equal(bytes.begin(), bytes.end(), b.data()));
        ASSERT_EQ(b.storage.size(), bytes.size() + mdl::kTailPadding);
    }
}

// A file another thread appends to every millisecond is never left alone
// long enough: the loader refuses it and says why. Should the writer stall
// (a busy machine), the read that comes back holds a prefix the writer had
// written, never bytes of its own; the refusal is then sought again.
TEST(ChangingFiles, AFileWrittenWithoutPauseIsRefusedWithTheReason) {
    const std::string path = testfs::temp_path("growing.mdl");
    const std::vector<std::uint8_t> bytes = pattern(1 << 20);
    bool refused = false;
    for (int trial = 0; trial < 3 && !refused; ++trial) {
        const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        ASSERT_GE(fd, 0);
        std::atomic<bool> stop{false};
        std::thread writer([&] {
            for (std::size_t at = 0; !stop.load(); at = (at + 256) % bytes.size()) {
                if (::pwrite(fd, bytes.data() + at, 256, off_t(at)) != 256) break;
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
        });
        mdl::ModelFiles files;
        const mdl::LoadError err = mdl::load_model_files(path, mdl::read_disk_file, nullptr, files);
        stop = true;
        writer.join();
        ::close(fd);
        if (err.id == mdl::Reason::changed_while_read) {
            EXPECT_EQ(err.message(), "invalid model file " + path + ": it kept changing while it was read (10 reads)\n");
            refused = true;
        } else {
            ASSERT_LE(files.main.size, bytes.size());
            EXPECT_TRUE(std::equal(files.main.data(), files.main.data() + files.main.size, bytes.begin()));
        }
    }
    EXPECT_TRUE(refused);
}

}  // namespace
