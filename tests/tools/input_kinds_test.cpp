// Paths that are not model files, through the viewer and every tool that
// loads as it does: each gets its answer at once (no open that waits for a
// writer, no read without end), with the viewer's message and status.
#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tests/support/temp_dir.h"
#include "tests/tools/tool_run.h"

namespace {

// Generous for a sanitized start on a busy machine, and far below the
// forever of a blocked open.
constexpr double kAnswerSeconds = 20;

std::string proc_file_text(const char* path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

TEST(InputKinds, PathsThatAreNotModelFilesGetAnAnswerAtOnce) {
    const std::string dir = testfs::temp_path("kinds");
    ::mkdir(dir.c_str(), 0755);
    const std::string folder = dir + "/folder.mdl", fifo = dir + "/pipe.mdl", socket_path = dir + "/socket.mdl";
    const std::string dangling = dir + "/dangling.mdl", loop = dir + "/loop.mdl", empty = dir + "/empty.mdl";
    ::mkdir(folder.c_str(), 0755);
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0644), 0);
    ASSERT_EQ(::symlink("nothing-here.mdl", dangling.c_str()), 0);
    ASSERT_EQ(::symlink("loop2.mdl", loop.c_str()), 0);
    ASSERT_EQ(::symlink("loop.mdl", (dir + "/loop2.mdl").c_str()), 0);
    std::ofstream(empty).flush();
    const int listener = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    ASSERT_LT(socket_path.size(), sizeof address.sun_path);
    socket_path.copy(address.sun_path, socket_path.size());
    ASSERT_EQ(::bind(listener, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
    ASSERT_EQ(::listen(listener, 1), 0);

    // The system gives /proc files the size 0 although they have content:
    // read to their end, they are refused for what they hold.
    const char* const proc = "/proc/version";
    const std::string proc_text = proc_file_text(proc);
    ASSERT_FALSE(proc_text.empty());
    ASSERT_LT(proc_text.size(), 212u) << "a /proc file shorter than the header";

    const struct {
        std::string path, says;
    } cases[] = {
        {folder, "unable to open " + folder + "\n"},
        {fifo, "unable to open " + fifo + "\n"},  // no writer: an open that waited would wait forever
        {"/dev/zero", "unable to open /dev/zero\n"},  // a read without end
        {socket_path, "unable to open " + socket_path + "\n"},
        {dangling, "unable to open " + dangling + "\n"},
        {loop, "unable to open " + loop + "\n"},
        {proc, "invalid model file /proc/version: the file is " + std::to_string(proc_text.size()) +
                   " bytes long, too small for the 212-byte header\n"},
        // A regular file as today: its true size.
        {empty, "invalid model file " + empty + ": the file is 0 bytes long, too small for the 212-byte header\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        const std::vector<std::vector<std::string>> commands = {
            {toolrun::kWithXvfb, toolrun::kViewer, c.path},
            {toolrun::kInfo, c.path},
            {toolrun::kShot, c.path, "-o", dir + "/never.png"},
            {toolrun::kExport, c.path, "-o", dir + "/never.glb"},
        };
        for (const auto& args : commands) {
            toolrun::ChildSetup setup;
            setup.timeout_seconds = kAnswerSeconds;
            const toolrun::Result r = toolrun::run_child(args, setup);
            const std::string& program = args[0] == toolrun::kWithXvfb ? args[1] : args[0];
            EXPECT_FALSE(r.timed_out) << program << " gave no answer within " << kAnswerSeconds << " s";
            EXPECT_EQ(r.status, 1) << program << ": " << r.err;
            EXPECT_EQ(r.out, c.says) << program;
        }
        EXPECT_FALSE(toolrun::file_exists(dir + "/never.png"));
        EXPECT_FALSE(toolrun::file_exists(dir + "/never.glb"));
    }
    ::close(listener);
}

}  // namespace
