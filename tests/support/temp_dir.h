// A fresh directory per test process for model files written by tests.
#pragma once

#include <string>
#include <vector>

namespace testfs {

// Returns "<dir>/<name>" inside a directory made once per process under
// $TMPDIR (or /tmp); the directory is left behind for inspection.
std::string temp_path(const std::string& name);

// The names in `dir` (not "." and ".."), sorted: for checking that nothing
// but the expected files is left in a folder.
std::vector<std::string> folder_entries(const std::string& dir);

}  // namespace testfs
