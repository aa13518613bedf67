// Every program's output under failure, injected without the superuser's
// help: a file size limit (writes fail with EFBIG), a folder that cannot be
// written, and SIGTERM while the export writes. Each run ends with
// status 3 and the helper's message (or by the signal), the old output keeps
// its bytes, and nothing else is left in the folder.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/ptrace.h>
#include <sys/syscall.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

#include "model/model_loader.h"
#include "tests/support/temp_dir.h"
#include "tests/tools/tool_run.h"
#include "tools/model_writer/model_writer.h"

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
    {"penwick-shot --animate (WebP)", {"out.webp"},
     [](const std::string& dir) {
         return std::vector<std::string>{toolrun::kShot, readable_sample(), "-o", dir + "/out.webp", "--animate",
                                         "--sequence", "walk", "--fps", "3", "--size", "160", "120"};
     },
     [](const std::string&) { return std::string("penwick-shot: "); }},
    {"penwick-shot --animate (GIF)", {"out.gif"},
     [](const std::string& dir) {
         return std::vector<std::string>{toolrun::kShot, readable_sample(), "-o", dir + "/out.gif", "--animate",
                                         "--sequence", "walk", "--fps", "3", "--size", "160", "120"};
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
    EXPECT_EQ(testfs::folder_entries(dir), p.outputs) << "nothing but the old outputs";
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
        EXPECT_EQ(testfs::folder_entries(dir), p.outputs);
    }
}

// Runs `argv` traced, up to the entry of its first write() to a file whose
// name ends in ".part" (the writer's temporary file), and lets it go on from
// there with SIGTERM: the signal comes between the temporary file's creation
// and its rename, whatever the machine's load. Returns the wait status, and
// whether the write was reached.
int terminate_at_first_write(const std::vector<std::string>& argv, bool& reached) {
    reached = false;
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    const pid_t pid = ::fork();
    if (pid == 0) {
        const int null = ::open("/dev/null", O_RDWR);
        ::dup2(null, 1);
        ::dup2(null, 2);
        if (::ptrace(PTRACE_TRACEME, 0, nullptr, nullptr) != 0) _exit(125);
        ::execv(args[0], args.data());
        _exit(127);
    }
    int status = 0;
    if (pid < 0 || ::waitpid(pid, &status, 0) != pid || !WIFSTOPPED(status)) return status;  // stopped at the exec
    ::ptrace(PTRACE_SETOPTIONS, pid, nullptr, reinterpret_cast<void*>(PTRACE_O_TRACESYSGOOD | PTRACE_O_EXITKILL));
    int pass_on = 0;  // a signal the program itself received, handed back to it
    for (;;) {
        if (::ptrace(PTRACE_SYSCALL, pid, nullptr, reinterpret_cast<void*>(std::intptr_t(pass_on))) != 0) break;
        pass_on = 0;
        if (::waitpid(pid, &status, 0) != pid || !WIFSTOPPED(status)) return status;
        const int stop = WSTOPSIG(status);
        if (stop != (SIGTRAP | 0x80)) {
            pass_on = stop == SIGTRAP ? 0 : stop;
            continue;
        }
        __ptrace_syscall_info info{};
        if (::ptrace(PTRACE_GET_SYSCALL_INFO, pid, reinterpret_cast<void*>(sizeof info), &info) <= 0) continue;
        if (info.op != PTRACE_SYSCALL_INFO_ENTRY || info.entry.nr != SYS_write) continue;
        char target[4096] = {};
        const std::string fd_link = "/proc/" + std::to_string(pid) + "/fd/" + std::to_string(info.entry.args[0]);
        const ssize_t n = ::readlink(fd_link.c_str(), target, sizeof target - 1);
        const std::string name = n > 0 ? std::string(target, std::size_t(n)) : std::string();
        if (name.size() > 5 && name.compare(name.size() - 5, 5, ".part") == 0) {
            reached = true;
            ::ptrace(PTRACE_DETACH, pid, nullptr, reinterpret_cast<void*>(std::intptr_t(SIGTERM)));
            break;
        }
    }
    ::waitpid(pid, &status, 0);
    return status;
}

// SIGTERM while the export writes its temporary file: the export dies by
// the signal, the old output is intact and the temporary file is gone.
TEST(OutputFailure, SigtermWhileTheExportWritesLeavesTheOldOutput) {
    const std::string dir = folder_with("terminated_export", {"out.glb"});
    const std::string out = dir + "/out.glb";
    bool reached = false;
    const int status = terminate_at_first_write({toolrun::kExport, readable_sample(), "-o", out}, reached);
    if (WIFEXITED(status) && WEXITSTATUS(status) == 125) GTEST_SKIP() << "this machine does not allow tracing a child";
    ASSERT_TRUE(reached) << "the export wrote no temporary file";
    ASSERT_TRUE(WIFSIGNALED(status)) << "exit " << WEXITSTATUS(status);
    EXPECT_EQ(WTERMSIG(status), SIGTERM);
    EXPECT_EQ(toolrun::read_file(out), old_bytes_for("out.glb"));
    EXPECT_EQ(testfs::folder_entries(dir), std::vector<std::string>{"out.glb"});
}

}  // namespace
