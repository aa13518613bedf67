// A fresh directory per test process for model files written by tests.
#pragma once

#include <string>

namespace testfs {

// Returns "<dir>/<name>" inside a directory made once per process under
// $TMPDIR (or /tmp); the directory is left behind for inspection.
std::string temp_path(const std::string& name);

}  // namespace testfs
