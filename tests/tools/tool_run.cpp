#include "tests/tools/tool_run.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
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
    std::ifstream in(path, std::ios::binary);
    return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

bool file_exists(const std::string& path) {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0;
}

Result run(const std::vector<std::string>& argv, const std::vector<std::string>& env) {
    static int serial = 0;
    const std::string base = testfs::temp_path("run" + std::to_string(++serial));
    const std::string out_path = base + ".out", err_path = base + ".err";
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, 2, err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    std::vector<char*> envp;
    for (char** e = environ; *e; ++e) {
        bool replaced = false;
        for (const std::string& over : env) {
            std::string name = over.substr(0, over.find('=') + 1);
            replaced = replaced || std::string(*e).rfind(name, 0) == 0;
        }
        if (!replaced) envp.push_back(*e);
    }
    for (const std::string& over : env) envp.push_back(const_cast<char*>(over.c_str()));
    envp.push_back(nullptr);
    pid_t pid = 0;
    Result r;
    if (posix_spawn(&pid, args[0], &actions, nullptr, args.data(), envp.data()) == 0) {
        int status = 0;
        if (waitpid(pid, &status, 0) == pid && WIFEXITED(status)) r.status = WEXITSTATUS(status);
    }
    posix_spawn_file_actions_destroy(&actions);
    auto text = [](const std::string& p) {
        std::vector<std::uint8_t> b = read_file(p);
        return std::string(b.begin(), b.end());
    };
    r.out = text(out_path);
    r.err = text(err_path);
    return r;
}

const std::string& sample_path() {
    static const std::string path = [] {
        std::string p = testfs::temp_path("tinker.mdl");
        Result r = run({kSample, p});
        if (r.status != 0) throw std::runtime_error("penwick-sample failed: " + r.err);
        return p;
    }();
    return path;
}

}  // namespace toolrun
