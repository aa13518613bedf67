// Command-line numbers and exit statuses shared by the companion tools.
//
// Bad options end a tool with status 2; a model the loader refuses ends it
// with status 1 and the loader's own message, exactly as the viewer does.
#pragma once

#include <string>

#include "tools/common/exit_status.h"

namespace tools {

// Whole-string parses; false for trailing text, overflow or non-finite values.
bool parse_int(const char* text, int& out);
bool parse_real(const char* text, double& out);

// Says on standard error what is wrong with the command line of `program`
// and where help is; returns kExitBadOption for the caller to exit with.
int refuse_option(const char* program, const std::string& why);

// Takes an argument that is not a known option as the model path. Returns
// why it cannot be (an unknown option, a second model), empty when taken.
std::string take_model_path(const std::string& arg, std::string& path);

}  // namespace tools
