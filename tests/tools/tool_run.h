// Running the built tools as child processes, and the files they work on.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace toolrun {

struct Result {
    int status = -1;  // exit status; -1 when the child did not exit normally
    int signal = 0;   // the signal that ended the child, if one did
    bool timed_out = false;  // killed for running past its time
    double seconds = 0;      // from start to end
    std::string out, err;
};

// What a child started by run_child() gets before it runs the program.
struct ChildSetup {
    long long file_size_limit = -1;  // RLIMIT_FSIZE in bytes, with SIGXFSZ ignored, so writes past it fail with EFBIG
    bool without_superuser = false;  // a child of the superuser runs as nobody, for whom permissions hold
    double timeout_seconds = 60;     // killed (SIGKILL) past this
};

// Runs `argv` (argv[0] is the executable's path) with standard output and
// standard error captured. `env` entries ("NAME=value") replace or add to the
// test's own environment.
Result run(const std::vector<std::string>& argv, const std::vector<std::string>& env = {});

// The same with the child's limits set, and a bound on its time.
Result run_child(const std::vector<std::string>& argv, const ChildSetup& setup,
                 const std::vector<std::string>& env = {});

std::vector<std::uint8_t> read_file(const std::string& path);
bool file_exists(const std::string& path);

// The sample, written once per test process by the real penwick-sample.
const std::string& sample_path();

// Paths of the executables under test, from the build.
extern const char* const kInfo;
extern const char* const kShot;
extern const char* const kSample;
extern const char* const kViewer;
extern const char* const kExport;

// tests/support/with_xvfb.sh: put before a command line that needs an X
// display (a program with a window, or GLX), it runs the command against an
// Xvfb of its own.
extern const char* const kWithXvfb;

}  // namespace toolrun
