/*
 * Starts the tools under test as child processes and gathers what they print. Both launchers
 * follow one path: argument and environment arrays are built from the caller's strings, the
 * child's standard output and error go to numbered temporary files, and those files are read back
 * into the Result once the wait is over. One launcher uses posix_spawn and waits without a bound;
 * the other forks by hand so that it can set limits in the child, and polls so that it can kill it
 * at a deadline.
 */
#include "tests/tools/tool_run.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <ctime>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <stdexcept>

#include "tests/support/temp_dir.h"

extern char** environ;

namespace toolrun {

const char* const kInfo = PENWICK_INFO_EXE;
const char* const kShot = PENWICK_SHOT_EXE;
const char* const kSample = PENWICK_SAMPLE_EXE;
const char* const kViewer = PENWICK_VIEWER_EXE;
const char* const kExport = PENWICK_EXPORT_EXE;
const char* const kWithXvfb = PENWICK_WITH_XVFB;

std::vector<std::uint8_t> read_file(const std::string& path) {
    // A file that cannot be opened yields an empty vector, the same as an empty file.
    std::ifstream in(path, std::ios::binary);
    return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

bool file_exists(const std::string& path) {
    struct stat st;
    // Directories count too, and a symbolic link counts by its target.
    return ::stat(path.c_str(), &st) == 0;
}

namespace {

// The test's environment with `env` entries ("NAME=value") replacing or added.
std::vector<char*> child_environment(const std::vector<std::string>& env) {
    std::vector<char*> envp;
    for (char** e = environ; *e; ++e) {
        bool replaced = false;
        for (const std::string& over : env) {
            // The '=' stays in the name so that "HOME=/tmp" replaces "HOME=/root" but not
            // "HOMEPAGE=x". Entries must contain one: without it npos + 1 is 0, and the empty name
            // would match every inherited variable.
            std::string name = over.substr(0, over.find('=') + 1);
            replaced = replaced || std::string(*e).rfind(name, 0) == 0;
        }
        if (!replaced) envp.push_back(*e);
    }
    // The array borrows these pointers, so the strings in `env` must outlive its use.
    for (const std::string& over : env) envp.push_back(const_cast<char*>(over.c_str()));
    envp.push_back(nullptr);
    return envp;
}

std::vector<char*> child_arguments(const std::vector<std::string>& argv) {
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    return args;
}

std::string output_base() {
    // Shared by both launchers, so each run in this process gets its own pair of output files.
    static int serial = 0;
    return testfs::temp_path("run" + std::to_string(++serial));
}

std::string text_of(const std::string& p) {
    std::vector<std::uint8_t> b = read_file(p);
    return std::string(b.begin(), b.end());
}

double seconds_since(const timespec& start) {
    timespec now{};
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    // The nanosecond part may be negative and still sums correctly: from 1.9 s to 2.1 s is 1 - 0.8
    // = 0.2.
    return double(now.tv_sec - start.tv_sec) + double(now.tv_nsec - start.tv_nsec) * 1e-9;
}

}  // namespace

Result run(const std::vector<std::string>& argv, const std::vector<std::string>& env) {
    const std::string base = output_base();
    const std::string out_path = base + ".out", err_path = base + ".err";
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, 2, err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    std::vector<char*> args = child_arguments(argv);
    std::vector<char*> envp = child_environment(env);
    pid_t pid = 0;
    Result r;
    if (posix_spawn(&pid, args[0], &actions, nullptr, args.data(), envp.data()) == 0) {
        int status = 0;
        // A child ended by a signal keeps status -1 here, and the signal is not recorded.
        if (waitpid(pid, &status, 0) == pid && WIFEXITED(status)) r.status = WEXITSTATUS(status);
    }
    posix_spawn_file_actions_destroy(&actions);
    r.out = text_of(out_path);
    r.err = text_of(err_path);
    return r;
}

Result run_child(const std::vector<std::string>& argv, const ChildSetup& setup, const std::vector<std::string>& env) {
    const std::string base = output_base();
    const std::string out_path = base + ".out", err_path = base + ".err";
    // Both arrays are built before the fork, since allocating memory between fork and exec is not
    // safe in a threaded process.
    std::vector<char*> args = child_arguments(argv);
    std::vector<char*> envp = child_environment(env);
    // Opened here: the child's file size limit must not stop its messages.
    const int in = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    const int out = ::open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    const int err = ::open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    timespec start{};
    ::clock_gettime(CLOCK_MONOTONIC, &start);
    Result r;
    const pid_t pid = ::fork();
    if (pid == 0) {
        // Only calls that are safe between fork and exec.
        ::dup2(in, 0);
        ::dup2(out, 1);
        ::dup2(err, 2);
        if (setup.file_size_limit >= 0) {
            ::signal(SIGXFSZ, SIG_IGN);
            rlimit limit{};
            ::getrlimit(RLIMIT_FSIZE, &limit);
            // Only the soft limit changes. A limit of 0 is a real one; negative values leave it
            // alone.
            limit.rlim_cur = rlim_t(setup.file_size_limit);
            if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) _exit(126);
        }
        if (setup.without_superuser && ::geteuid() == 0) {
            // The group goes first: after setuid the process would no longer have the privilege to
            // change it.
            if (::setgid(65534) != 0 || ::setuid(65534) != 0) _exit(126);
        }
        ::execve(args[0], args.data(), envp.data());
        // Reached only if execve fails; _exit skips the exit handlers and stdio buffers copied
        // from the parent.
        _exit(127);
    }
    ::close(in);
    ::close(out);
    ::close(err);
    if (pid > 0) {
        int status = 0;
        for (;;) {
            // WNOHANG returns 0 while the child runs, which lets the loop check the deadline about
            // every 2 ms.
            const pid_t done = ::waitpid(pid, &status, WNOHANG);
            if (done == pid) break;
            if (done < 0) break;
            if (seconds_since(start) > setup.timeout_seconds) {
                ::kill(pid, SIGKILL);
                ::waitpid(pid, &status, 0);
                r.timed_out = true;
                break;
            }
            ::usleep(2000);
        }
        if (WIFEXITED(status)) r.status = WEXITSTATUS(status);
        if (WIFSIGNALED(status)) r.signal = WTERMSIG(status);
    }
    r.seconds = seconds_since(start);
    r.out = text_of(out_path);
    r.err = text_of(err_path);
    return r;
}

const std::string& sample_path() {
    static const std::string path = [] {
        std::string p = testfs::temp_path("tinker.mdl");
        Result r = run({kSample, p});
        // Throwing leaves the static uninitialized, so the next call tries again.
        if (r.status != 0) throw std::runtime_error("penwick-sample failed: " + r.err);
        return p;
    }();
    return path;
}

}  // namespace toolrun
