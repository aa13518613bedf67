// Models for the inspector's tests, written by the model writer into the
// test's temporary directory and opened as the inspector opens them (no
// texture upload).
#pragma once

#include <string>

#include "inspect/inspector.h"
#include "tests/support/figure_model.h"
#include "tools/model_writer/model_writer.h"
#include "tools/sample/sample_model.h"

namespace inspectfix {

// Writes `model` as NAME.mdl (and its companions); returns the path.
std::string write(const std::string& name, const model_writer::Model& model);

// Writes and opens `model`; fails the test when it does not load.
inspect::Inspector open(const std::string& name, const model_writer::Model& model);

}  // namespace inspectfix
