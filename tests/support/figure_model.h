// The model the shell tests load: z-up, two textured meshes, three sequences
// with distinct names (the first one still, so pictures of it are stable) and
// a body part with three submodels, so the body key has something to step.
#pragma once

#include <string>

#include "tools/model_writer/model_writer.h"

namespace shellfix {

constexpr int kSequenceCount = 3;
constexpr int kBodyCount = 3;  // submodels of the last body part, divisor 1
extern const char* const kSequenceNames[kSequenceCount];

model_writer::Model figure_model();

// A file that starts like a model but stops inside its header.
void write_truncated_model(const std::string& path);

}  // namespace shellfix
