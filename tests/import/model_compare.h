// Comparing a model with what came back from glTF: the poses of its
// sequences, the vertices and normals of one body in their bones' space,
// its textures, and its pictures.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "pose/model_instance.h"

namespace importcheck {

// Loads a model as the viewer does (validation included), without upload.
std::unique_ptr<ModelInstance> load(const std::string& path);

// The diagonal of the box around the model-space vertices that body `body`
// draws at the start pose (the bone origins when it draws none).
double body_size(ModelInstance& m, int body);

// Every difference found, as readable lines; empty when `back` matches
// `original`'s body `body` within `pose_bound` and `vertex_bound` (times
// `size`). Frames are compared where both models have a whole frame at the
// same time; `frames_compared` counts them.
struct Bounds {
    double pose = 1e-4;
    double vertex = 1e-5;
    bool names = true;  // body parts and submodels named as the original's
};
std::vector<std::string> compare(ModelInstance& original, int body, ModelInstance& back, double size, Bounds bounds,
                                 int& frames_compared);

}  // namespace importcheck
