// What penwick-import makes of a glTF scene, step by step: the skeleton
// (rig.cpp), the textures (textures.cpp), the body parts and their meshes
// (geometry.cpp) and the sequences (sequences.cpp), each filling its part of
// a model description that the model writer lays out.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "tools/import/gltf_source.h"
#include "tools/model_writer/model_writer.h"

namespace gltf_import {

// A bone and the glTF nodes it stands for. Its local transform is the
// product of `chain`'s node transforms, top first: the nodes from just below
// its parent bone's node down to its own (a root bone's chain starts at the
// scene root, so nodes above the skeleton are folded into it). A bone made
// for meshes that nothing moves has an empty chain.
struct BonePlan {
    std::string name;
    int parent = -1;
    int node = -1;
    std::vector<int> chain;
};

struct Rig {
    std::vector<BonePlan> bones;             // parents before children
    std::vector<int> bone_of_node;           // per node: the bone whose own node it is, or -1
    std::vector<int> mesh_bone;              // per node with a mesh and no skin: the bone it is bound to
    std::vector<std::array<float, 6>> rest;  // per bone: the six channel values at rest
    std::vector<Xform> rest_world;           // per bone: model space from those values, as the engine composes them
    double divisor = 1;                      // glTF lengths over model lengths
};

// A bone's local transform in model units with its six channel values.
struct BoneLocal {
    Xform local;
    std::array<double, 6> values;
};

// Cuts text to at most `bytes` bytes, at a UTF-8 character boundary.
std::string cut_name(const std::string& text, std::size_t bytes);

// rig.cpp
bool build_rig(const tinygltf::Model& m, const SceneGraph& g, const std::vector<Clip>& clips, double divisor,
               Rig& rig, std::string& error);
// Each bone's local transform from the nodes' own transforms `local` (glTF
// units and axes); a scale that is not 1 is refused with the node's name
// and `when` (a time in an animation, or "at rest"). `near` (per bone, may
// be empty) keeps the angles continuous.
bool bone_locals(const tinygltf::Model& m, const Rig& rig, const std::vector<Trs>& local,
                 const std::vector<std::array<double, 3>>& near, const std::string& when, std::vector<BoneLocal>& out,
                 std::string& error);
// The engine's model-space matrix of every bone from its six channel values.
std::vector<Xform> engine_world(const Rig& rig, const std::vector<std::array<float, 6>>& values);

// textures.cpp: one texture record per distinct (image, colour factor,
// flags) the scene's materials use; `texture_of_material` has one entry
// per material and a last one for glTF's default material.
bool build_textures(const tinygltf::Model& m, const std::vector<bool>& material_used, model_writer::Model& out,
                    std::vector<int>& texture_of_material, std::string& error);

// geometry.cpp: the scene's mesh nodes as body parts of `out`.
struct GeometryReport {
    std::size_t multi_weight = 0;  // vertices with weight on more than one joint
    double size = 0;               // diagonal of the rest model's bounding box, model units
};
std::vector<bool> materials_used(const tinygltf::Model& m, const SceneGraph& g);
bool build_geometry(const tinygltf::Model& m, const SceneGraph& g, const Rig& rig,
                    const std::vector<int>& texture_of_material, model_writer::Model& out, GeometryReport& report,
                    std::string& error);

// sequences.cpp: one sequence per clip (or one rest frame without any),
// each bone's channels sampled per frame, quantised, run-length coded.
// `worst` is the largest distance of a decoded frame from the glTF pose,
// over the model's size.
bool build_sequences(const tinygltf::Model& m, const SceneGraph& g, const std::vector<Clip>& clips, const Rig& rig,
                     double fps, double size, model_writer::Model& out, double& worst, std::string& error);

}  // namespace gltf_import
