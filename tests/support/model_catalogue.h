// A catalogue of models made with the model writer, one of each kind the
// tests build: the smallest model, the validation tests' model with its
// group and texture companions, the shell's figure, a model at every
// capacity, blends and motion, every controller type, every texture kind,
// mixed-radix bodies, awkward value streams, the sample, a model penwick-import
// made of a Blender-made glTF file, and the files that
// showed faults of the core (fault_fixtures.h). The mutation test damages
// each of them; the fuzz target's seeds are these files.
#pragma once

#include <string>
#include <vector>

#include "tools/model_writer/model_writer.h"

namespace catalogue {

struct Entry {
    std::string name;
    model_writer::Files files;
};

std::vector<Entry> models();

// The "limits" entry's model: every capacity at once, with streams that end
// with their files.
model_writer::Model limits();

}  // namespace catalogue
