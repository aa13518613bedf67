// Every program's output under failure, injected without the superuser's
// help: a file size limit (writes fail with EFBIG), a folder that cannot be
// written, and SIGTERM in the middle of a large export. Each run ends with
// status 3 and the helper's message (or by the signal), the old output keeps
// its bytes, and nothing else is left in the folder.
#include <gtest/gtest.h>

#include <dirent.h>
#include <fcntl.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <fstream>
#include <string>
#include <vector>

#include "model/model_loader.h"
#include "tests/support/temp_dir.h"
#include "tests/tools/tool_run.h"
#include "tools/model_writer/model_writer.h"
#include "tools/sample/sample_model.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

const char* const kInspect = PENWICK_INSPECT_EXE;

void put_bytes(const std::string& path, const Bytes& bytes) {
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

Bytes old_bytes_for(const std::string& name) {
    Bytes b(3000);
    for (std::size_t i = 0; i < b.size(); ++i) b[i] = std::uint8_t(name.size() * 31 + i * 13);
    return b;
}

std::vector<std::string> folder_entries(const std::string& dir) {
    std::vector<std::string> names;
    if (DIR* d = ::opendir(dir.c_str())) {
        while (const dirent* e = ::readdir(d)) {
            const std::string n = e->d_name;
            if (n != "." && n != "..") names.push_back(n);
        }
        ::closedir(d);
    }
    std::sort(names.begin(), names.end());
    return names;
}

// A folder of its own per run, readable by a child that gave up the
// superuser's rights, holding the old outputs.
std::string folder_with(const std::string& name, const std::vector<std::string>& files) {
    ::chmod(testfs::temp_path("").c_str(), 0711);
    const std::string dir = testfs::temp_path(name);
    ::mkdir(dir.c_str(), 0755);
    for (const std::string& f : files) {
        put_bytes(dir + "/" + f, old_bytes_for(f));
        ::chmod((dir + "/" + f).c_str(), 0666);
    }
    return dir;
}

// The sample where a child without the superuser's rights can read it.
const std::string& readable_sample() {
    static const std::string path = [] {
        ::chmod(testfs::temp_path("").c_str(), 0711);
        const std::string& p = toolrun::sample_path();
        for (const std::string& f : {p, mdl::texture_file_name(p), mdl::group_file_name(p, 1)}) ::chmod(f.c_str(), 0644);
        return p;
    }();
    return path;
}

struct Program {
    const char* name;
    std::vector<std::string> outputs;  // file names in the folder
    // The command line writing into `dir`; for the inspector also its script.
    std::vector<std::string> (*command)(const std::string& dir);
    std::string (*prefix)(const std::string& dir);  // what comes before the helper's message
};

std::string script_in(const std::string& dir) { return dir + ".script"; }

const Program kPrograms[] = {
    {"penwick-export", {"out.glb"},
     [](const std::string& dir) {
         return std::vector<std::string>{toolrun::kExport, readable_sample(), "-o", dir + "/out.glb"};
     },
     [](const std::string&) { return std::string("penwick-export: "); }},
    {"penwick-shot", {"out.png"},
     [](const std::string& dir) {
         return std::vector<std::string>{toolrun::kShot, readable_sample(), "-o", dir + "/out.png", "--size", "160", "120"};
     },
     [](const std::string&) { return std::string("penwick-shot: "); }},
    {"penwick-sample", {"out.mdl", "out01.mdl", "outT.mdl"},
     [](const std::string& dir) { return std::vector<std::string>{toolrun::kSample, dir + "/out.mdl"}; },
     [](const std::string&) { return std::string("penwick-sample: "); }},
    // A window of its own: the inspector runs against an Xvfb, and the
    // limit is set by the shell in front of it only.
    {"penwick-inspect", {"out.png"},
     [](const std::string& dir) {
         std::ofstream(script_in(dir)) << "shot " << dir << "/out.png 160 120\nquit\n";
         ::chmod(script_in(dir).c_str(), 0644);
         return std::vector<std::string>{toolrun::kWithXvfb, kInspect, readable_sample(), "--script", script_in(dir)};
     },
     [](const std::string& dir) { return "penwick-inspect: " + script_in(dir) + ":1: "; }},
};

// The command line with a file size limit of `kilobytes` on the program
// itself (bash's ulimit), not on the Xvfb in front of it. SIGXFSZ keeps its
// default action: the programs' writer turns it into a failed write.
std::vector<std::string> limited(std::vector<std::string> argv, int kilobytes) {
    std::size_t program = argv[0] == toolrun::kWithXvfb ? 1 : 0;
    std::vector<std::string> shell = {"/bin/bash", "-c", "ulimit -f " + std::to_string(kilobytes) + " && exec \"$0\" \"$@\""};
    argv.insert(argv.begin() + std::ptrdiff_t(program), shell.begin(), shell.end());
    return argv;
}

void expect_old_outputs(const Program& p, const std::string& dir) {
    for (const std::string& f : p.outputs) {
        EXPECT_EQ(toolrun::read_file(dir + "/" + f), old_bytes_for(f)) << f;
    }
    EXPECT_EQ(folder_entries(dir), p.outputs) << "nothing but the old outputs";
}

TEST(OutputFailure, AFileSizeLimitKeepsEveryProgramsOldOutput) {
    for (const Program& p : kPrograms) {
        SCOPED_TRACE(p.name);
        const std::string dir = folder_with(std::string("limit_") + p.name, p.outputs);
        // 2 KiB: less than any of the outputs, more than the messages.
        const toolrun::Result r = toolrun::run_child(limited(p.command(dir), 2), {});
        EXPECT_EQ(r.status, 3) << r.err;
        const std::string first = dir + "/" + p.outputs.front();
        EXPECT_EQ(r.err, p.prefix(dir) + "cannot finish writing " + first + ": File too large\n");
        expect_old_outputs(p, dir);
    }
}

TEST(OutputFailure, AFolderThatCannotBeWrittenKeepsEveryProgramsOldOutput) {
    for (const Program& p : kPrograms) {
        SCOPED_TRACE(p.name);
        const std::string dir = folder_with(std::string("read_only_") + p.name, p.outputs);
        ::chmod(dir.c_str(), 0555);
        toolrun::ChildSetup setup;
        setup.without_superuser = true;
        const toolrun::Result r = toolrun::run_child(p.command(dir), setup);
        EXPECT_EQ(r.status, 3) << r.err;
        const std::string first = dir + "/" + p.outputs.front();
        EXPECT_EQ(r.err, p.prefix(dir) + "cannot write " + first + ": Permission denied\n");
        expect_old_outputs(p, dir);

        // The same run once the folder may be written: the folder was the cause.
        ::chmod(dir.c_str(), 0777);
        const toolrun::Result allowed = toolrun::run_child(p.command(dir), setup);
        EXPECT_EQ(allowed.status, 0) << allowed.err;
        for (const std::string& f : p.outputs) EXPECT_NE(toolrun::read_file(dir + "/" + f), old_bytes_for(f)) << f;
        EXPECT_EQ(folder_entries(dir), p.outputs);
    }
}

// The sample with its sequences many times over: an export of tens of
// megabytes, whose writing and syncing take long enough to be interrupted.
std::string large_model() {
    model_writer::Model m = sample::sample_model();
    const std::vector<model_writer::Sequence> once = m.sequences;
    for (int copy = 1; copy < 60; ++copy) {
        for (model_writer::Sequence s : once) {
            s.name = s.name.substr(0, 24) + "_" + std::to_string(copy);
            m.sequences.push_back(s);
        }
    }
    const std::string path = testfs::temp_path("large.mdl");
    model_writer::write(m, path);
    return path;
}

// SIGTERM sent the moment the export's temporary file appears (inotify
// reports its creation): the export dies by the signal, the old output is
// intact and the temporary file is gone.
TEST(OutputFailure, SigtermDuringALargeExportLeavesTheOldOutput) {
    const std::string model = large_model();
    const std::string dir = folder_with("terminated_export", {"out.glb"});
    const std::string out = dir + "/out.glb";
    const int watch = ::inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
    ASSERT_GE(watch, 0);
    ASSERT_GE(::inotify_add_watch(watch, dir.c_str(), IN_CREATE), 0);

    const pid_t pid = ::fork();
    if (pid == 0) {
        const int null = ::open("/dev/null", O_RDWR);
        ::dup2(null, 1);
        ::dup2(null, 2);
        ::execl(toolrun::kExport, toolrun::kExport, model.c_str(), "-o", out.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    ASSERT_GT(pid, 0);
    std::string created;
    // Up to a minute for the export to reach its writing.
    for (int waited = 0; created.empty() && waited < 600; ++waited) {
        pollfd p{watch, POLLIN, 0};
        if (::poll(&p, 1, 100) <= 0) continue;
        alignas(inotify_event) char buffer[4096];
        const ssize_t n = ::read(watch, buffer, sizeof buffer);
        for (ssize_t at = 0; at < n;) {
            const auto* e = reinterpret_cast<const inotify_event*>(buffer + at);
            if (e->len > 0) created = e->name;
            at += ssize_t(sizeof(inotify_event) + e->len);
        }
    }
    if (!created.empty()) ::kill(pid, SIGTERM);
    int status = 0;
    ::waitpid(pid, &status, 0);
    ::close(watch);
    ASSERT_FALSE(created.empty()) << "the export created no file";
    EXPECT_NE(created, "out.glb") << "the target itself was opened for writing";
    ASSERT_TRUE(WIFSIGNALED(status)) << "the export finished before the signal came: exit " << WEXITSTATUS(status);
    EXPECT_EQ(WTERMSIG(status), SIGTERM);
    EXPECT_EQ(toolrun::read_file(out), old_bytes_for("out.glb"));
    EXPECT_EQ(folder_entries(dir), std::vector<std::string>{"out.glb"}) << created << " was left";
}

}  // namespace
