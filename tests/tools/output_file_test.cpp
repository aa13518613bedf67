// The write-whole-or-nothing helper on its own, with the failures injected
// into a child process: a file size limit (EFBIG), a read-only folder, a
// signal in the middle of a write, exit() with an output open. In every case
// the old file keeps its bytes and no temporary file is left beside it.
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "tests/support/temp_dir.h"
#include "tools/common/output_file.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes read_bytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void put_bytes(const std::string& path, const Bytes& bytes) {
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

Bytes pattern(std::size_t size, std::uint8_t seed) {
    Bytes b(size);
    for (std::size_t i = 0; i < size; ++i) b[i] = std::uint8_t(seed + i * 7 + (i >> 9));
    return b;
}

// A fresh folder of its own for each case, so "nothing else is there" can
// be checked by listing it.
std::string fresh_folder(const std::string& name) {
    // The test folder opened to others, for the children that give up the
    // superuser's rights.
    ::chmod(testfs::temp_path("").c_str(), 0711);
    const std::string dir = testfs::temp_path(name);
    ::mkdir(dir.c_str(), 0755);
    return dir;
}

struct ChildEnd {
    bool exited = false;
    int status = -1;  // exit status, or the signal that ended it
    std::string error;
};

// Runs `body` in a child; the child writes what `body` returns as its error
// text to a pipe, and exits 0 when `body` returned empty, 3 otherwise.
ChildEnd in_child(const std::function<std::string()>& body) {
    int fds[2];
    if (::pipe(fds) != 0) return {};
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::close(fds[0]);
        const std::string error = body();
        if (!error.empty() && ::write(fds[1], error.data(), error.size()) < 0) _exit(4);
        _exit(error.empty() ? 0 : 3);
    }
    ::close(fds[1]);
    ChildEnd end;
    char buffer[512];
    for (ssize_t n; (n = ::read(fds[0], buffer, sizeof buffer)) > 0;) end.error.append(buffer, std::size_t(n));
    ::close(fds[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    end.exited = WIFEXITED(status);
    end.status = end.exited ? WEXITSTATUS(status) : WTERMSIG(status);
    return end;
}

std::string write_whole(const std::string& path, const Bytes& bytes) {
    std::string error;
    return tools::write_file_whole(path, bytes, error) ? std::string() : error;
}

void limit_file_size(rlim_t bytes) {
    rlimit limit{};
    ::getrlimit(RLIMIT_FSIZE, &limit);
    limit.rlim_cur = bytes;
    ::setrlimit(RLIMIT_FSIZE, &limit);
}

// The superuser writes into read-only folders; a child that was started as
// the superuser gives that up first, so the folder's permissions hold.
void drop_superuser() {
    if (::geteuid() != 0) return;
    if (::setgid(65534) != 0 || ::setuid(65534) != 0) _exit(6);
}

// Each failure, in a child over an existing file: the child's end, its
// message, the old bytes and an otherwise empty folder.
TEST(OutputFile, AFailedWriteKeepsTheOldFileAndLeavesNothingBehind) {
    const Bytes old_bytes = pattern(3000, 1);
    const Bytes new_bytes = pattern(200000, 2);
    struct Case {
        const char* name;
        std::function<std::string(const std::string& path)> body;
        bool exited;
        int status;
        const char* says;  // the message after "PATH: ", empty for none
    };
    const Case cases[] = {
        {"size_limit",
         [&](const std::string& path) {
             std::signal(SIGXFSZ, SIG_IGN);
             limit_file_size(65536);
             return write_whole(path, new_bytes);
         },
         true, 3, "File too large"},
        // SIGXFSZ left at its default: the helper turns the signal into the
        // same failure instead of a killed program.
        {"size_limit_signal_default",
         [&](const std::string& path) {
             std::signal(SIGXFSZ, SIG_DFL);
             limit_file_size(65536);
             return write_whole(path, new_bytes);
         },
         true, 3, "File too large"},
        {"terminated_mid_write",
         [&](const std::string& path) {
             tools::OutputFile out;
             std::string error;
             if (!out.open(path, error)) return error;
             out.write(new_bytes.data(), new_bytes.size() / 2);
             ::raise(SIGTERM);
             return std::string("still running after SIGTERM");
         },
         false, SIGTERM, ""},
        {"interrupted_mid_write",
         [&](const std::string& path) {
             tools::OutputFile out;
             std::string error;
             if (!out.open(path, error)) return error;
             out.write(new_bytes.data(), new_bytes.size() / 2);
             ::raise(SIGINT);
             return std::string("still running after SIGINT");
         },
         false, SIGINT, ""},
        // exit() runs no destructors of the frames it leaves.
        {"exit_mid_write",
         [&](const std::string& path) {
             tools::OutputFile out;
             std::string error;
             if (!out.open(path, error)) return error;
             out.write(new_bytes.data(), new_bytes.size() / 2);
             std::exit(5);
             return std::string();
         },
         true, 5, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string dir = fresh_folder(std::string("helper_") + c.name);
        const std::string path = dir + "/out.bin";
        put_bytes(path, old_bytes);
        const ChildEnd end = in_child([&] { return c.body(path); });
        EXPECT_EQ(end.exited, c.exited);
        EXPECT_EQ(end.status, c.status);
        if (*c.says) {
            EXPECT_EQ(end.error, "cannot finish writing " + path + ": " + c.says);
        }
        EXPECT_EQ(read_bytes(path), old_bytes);
        EXPECT_EQ(testfs::folder_entries(dir), std::vector<std::string>{"out.bin"});
    }
}

TEST(OutputFile, AFolderThatCannotBeWrittenKeepsTheOldFile) {
    const std::string dir = fresh_folder("helper_read_only");
    const std::string path = dir + "/out.bin";
    const Bytes old_bytes = pattern(100, 3);
    put_bytes(path, old_bytes);
    // The file itself stays writable by anyone: only replacing it needs the folder.
    ::chmod(path.c_str(), 0666);
    ::chmod(dir.c_str(), 0555);
    const ChildEnd end = in_child([&] {
        drop_superuser();
        return write_whole(path, pattern(100, 4));
    });
    EXPECT_EQ(end.status, 3);
    EXPECT_EQ(end.error, "cannot write " + path + ": Permission denied");
    EXPECT_EQ(read_bytes(path), old_bytes);
    EXPECT_EQ(testfs::folder_entries(dir), std::vector<std::string>{"out.bin"});

    // The same child once the folder may be written: the folder was the cause.
    ::chmod(dir.c_str(), 0777);
    const ChildEnd allowed = in_child([&] {
        drop_superuser();
        return write_whole(path, pattern(100, 4));
    });
    ::chmod(dir.c_str(), 0755);
    EXPECT_EQ(allowed.status, 0) << allowed.error;
    EXPECT_EQ(read_bytes(path), pattern(100, 4));
}

// A replaced file keeps its permission bits; a new one gets what the umask
// allows, as a file created directly would.
TEST(OutputFile, ReplacingKeepsPermissionsAndANewFileFollowsTheUmask) {
    const std::string dir = fresh_folder("helper_modes");
    const std::string kept = dir + "/kept.bin", fresh = dir + "/fresh.bin";
    put_bytes(kept, pattern(10, 5));
    ::chmod(kept.c_str(), 0640);
    const mode_t old_mask = ::umask(027);
    EXPECT_EQ(write_whole(kept, pattern(20, 6)), "");
    EXPECT_EQ(write_whole(fresh, pattern(20, 7)), "");
    ::umask(old_mask);
    struct stat st {};
    ASSERT_EQ(::stat(kept.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    EXPECT_EQ(read_bytes(kept), pattern(20, 6));
    ASSERT_EQ(::stat(fresh.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u);  // 0666 less 027
    EXPECT_EQ(read_bytes(fresh), pattern(20, 7));
}

// A symbolic link stays a link and the file it names is replaced; a device
// is written in place (renaming over it would replace the device node); a
// folder is refused.
TEST(OutputFile, LinksDevicesAndFolders) {
    const std::string dir = fresh_folder("helper_kinds");
    const std::string real = dir + "/real.bin", link = dir + "/link.bin";
    put_bytes(real, pattern(10, 8));
    ASSERT_EQ(::symlink("real.bin", link.c_str()), 0);
    EXPECT_EQ(write_whole(link, pattern(30, 9)), "");
    struct stat st {};
    ASSERT_EQ(::lstat(link.c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));
    EXPECT_EQ(read_bytes(real), pattern(30, 9));

    EXPECT_EQ(write_whole("/dev/null", pattern(30, 9)), "");
    EXPECT_EQ(write_whole("/dev/full", pattern(30, 9)), "cannot finish writing /dev/full: No space left on device");
    EXPECT_EQ(write_whole(dir, pattern(30, 9)), "cannot write " + dir + ": Is a directory");
    EXPECT_EQ(write_whole(dir + "/none/x.bin", pattern(30, 9)),
              "cannot write " + dir + "/none/x.bin: No such file or directory");
    EXPECT_EQ(testfs::folder_entries(dir), (std::vector<std::string>{"link.bin", "real.bin"}));
}

// Several outputs replace their targets only when every one is complete: a
// limit that the last file passes leaves all the old files as they were.
TEST(OutputFile, CommitAllReplacesNothingUnlessEveryFileIsComplete) {
    const std::string dir = fresh_folder("helper_set");
    const std::string names[] = {dir + "/a.bin", dir + "/b.bin", dir + "/c.bin"};
    for (int i = 0; i < 3; ++i) put_bytes(names[i], pattern(50, std::uint8_t(10 + i)));
    const ChildEnd end = in_child([&] {
        std::signal(SIGXFSZ, SIG_IGN);
        limit_file_size(4096);
        std::vector<tools::OutputFile> outputs(3);
        std::string error;
        for (int i = 0; i < 3; ++i) {
            if (!outputs[std::size_t(i)].open(names[i], error)) return error;
            const Bytes b = pattern(i == 2 ? 10000 : 100, std::uint8_t(20 + i));
            outputs[std::size_t(i)].write(b.data(), b.size());
        }
        return tools::commit_all(outputs, error) ? std::string() : error;
    });
    EXPECT_EQ(end.status, 3);
    EXPECT_EQ(end.error, "cannot finish writing " + names[2] + ": File too large");
    for (int i = 0; i < 3; ++i) EXPECT_EQ(read_bytes(names[i]), pattern(50, std::uint8_t(10 + i))) << names[i];
    EXPECT_EQ(testfs::folder_entries(dir).size(), 3u);

    // Without the limit all three are replaced.
    std::vector<tools::OutputFile> outputs(3);
    std::string error;
    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(outputs[std::size_t(i)].open(names[i], error)) << error;
        const Bytes b = pattern(100, std::uint8_t(30 + i));
        outputs[std::size_t(i)].write(b.data(), b.size());
    }
    ASSERT_TRUE(tools::commit_all(outputs, error)) << error;
    for (int i = 0; i < 3; ++i) EXPECT_EQ(read_bytes(names[i]), pattern(100, std::uint8_t(30 + i)));
    EXPECT_EQ(testfs::folder_entries(dir).size(), 3u);
}

// A child made by fork() while an output is in flight inherits the table of
// files to remove; its exit() must not take its parent's file away.
TEST(OutputFile, AForkedChildsExitLeavesTheParentsOutputAlone) {
    const std::string dir = fresh_folder("helper_fork");
    const std::string path = dir + "/out.bin";
    tools::OutputFile out;
    std::string error;
    ASSERT_TRUE(out.open(path, error)) << error;
    out.write(pattern(100, 40).data(), 100);
    const ChildEnd end = in_child([] {
        std::exit(0);
        return std::string();
    });
    EXPECT_EQ(end.status, 0);
    ASSERT_TRUE(out.commit(error)) << error;
    EXPECT_EQ(read_bytes(path), pattern(100, 40));
}

}  // namespace
