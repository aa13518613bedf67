// The whole import, glTF file to laid-out model files, for penwick-import,
// the test catalogue and the benchmark.
#pragma once

#include <string>

#include "tools/model_writer/model_writer.h"

namespace gltf_import {

struct Settings {
    double fps = 30;    // frames per second of animations without Penwick's own record
    double scale = 1;   // the file is this many times larger than the model
    int scene = -1;     // -1: the file's own scene
    bool texture_file = false;
};

struct Report {
    model_writer::Model model;   // what was laid out
    std::size_t multi_weight = 0;  // vertices with weight on more than one joint
    double worst = 0;              // the farthest decoded frame from the glTF pose, over the model's size
    // Seconds spent reading the file (with its images), building the
    // skeleton, the textures, the meshes and the sequences, and laying out.
    double seconds[6] = {};
};

enum class Failure { none, bad_option, bad_file };

// Reads `path` and lays out the model. On failure the reason, naming the
// glTF object, is in `error`: `bad_option` for a scene the file does not
// have, `bad_file` for everything else.
Failure import_gltf(const std::string& path, const Settings& settings, model_writer::Files& files, Report& report,
                    std::string& error);

}  // namespace gltf_import
