// Loading a model and putting it into the state the viewer would show, for
// the companion tools.
#pragma once

#include <cstdint>
#include <string>

#include "pose/model_instance.h"

namespace tools {

// Loads `path` the way the viewer does, with `upload` for the textures (null
// for none). On failure prints the loader's message to standard output and
// returns false.
bool load_like_viewer(ModelInstance& m, const std::string& path, mdl::TextureUploader upload);

// A sequence named by its index or by its name; -1 when there is none.
int find_sequence(const ModelInstance& m, const std::string& key);

// The name of sequence `index`, which may fill its 32 bytes without a NUL.
std::string sequence_name_at(const ModelInstance& m, int index);

// The length of sequence `index` by the instance's own rule
// (sequence_length_ms works on the current sequence only; it is left as it was).
std::int32_t sequence_length_ms_at(ModelInstance& m, int index);

}  // namespace tools
