// The bundled sample: "Tinker", a small tin robot on a display stand.
//
// It exercises every loading path: textures live in the "T.mdl" companion,
// one sequence lives in the "01.mdl" group file. Building it involves no
// clock, no randomness and no files, so every build gives the same bytes.
#pragma once

#include "tools/model_writer/model_writer.h"

namespace sample {

constexpr const char* kSampleFileName = "tinker.mdl";

model_writer::Model sample_model();

}  // namespace sample
