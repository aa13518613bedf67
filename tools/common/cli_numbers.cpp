/*
 * Turns command-line text into numbers or a model path and words the complaint when it does not
 * fit, writing an output argument only on success so that a caller's default survives bad input.
 */
#include "tools/common/cli_numbers.h"

#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace tools {

bool parse_int(const char* text, int& out) {
    if (!text || !*text) return false;
    errno = 0;
    char* end = nullptr;
    long v = std::strtol(text, &end, 10);
    // "12x" stops at the x and fails. 3000000000 fails through errno where long has 32 bits and
    // through the INT_MAX test where it has 64.
    if (errno != 0 || *end != '\0' || v < INT_MIN || v > INT_MAX) return false;
    out = static_cast<int>(v);
    return true;
}

bool parse_real(const char* text, double& out) {
    if (!text || !*text) return false;
    errno = 0;
    char* end = nullptr;
    double v = std::strtod(text, &end);
    if (errno != 0 || *end != '\0' || !std::isfinite(v)) return false;
    out = v;
    return true;
}

std::string take_model_path(const std::string& arg, std::string& path) {
    if (arg.size() > 1 && arg[0] == '-') return "unknown option '" + arg + "'";
    if (!path.empty()) return "one model at a time ('" + path + "' and '" + arg + "')";
    path = arg;
    return {};
}

int refuse_option(const char* program, const std::string& why) {
    std::fprintf(stderr, "%s: %s\n", program, why.c_str());
    std::fprintf(stderr, "try '%s --help'\n", program);
    return kExitBadOption;
}

}  // namespace tools
