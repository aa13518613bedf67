// The glTF side of an import: the file as tinygltf reads it, its accessors
// decoded to numbers (byte strides, normalized integers and sparse
// substitutions applied, every read checked against its buffer), the node
// tree of one scene and its animations as sampled tracks.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <tiny_gltf.h>

#include "tools/import/import_math.h"

namespace gltf_import {

// Reads a .glb or .gltf (by its first bytes, not its name) with its
// external or data-URI buffers and images. False with the reason.
bool load_gltf(const std::string& path, tinygltf::Model& out, std::string& error);

// "mesh 3 "arm"" and the like: how refusals name a glTF object.
std::string object_name(const char* kind, int index, const std::string& name);

// Accessor `index` as `components` numbers per element (the accessor's type
// must have exactly that many), normalized integers mapped to [0, 1] or
// [-1, 1] as glTF maps them, plain integers as their values.
bool read_accessor(const tinygltf::Model& m, int index, int components, std::vector<double>& out, std::string& error);
// An index or joint accessor: unsigned integer scalars (or, with
// `components`, vectors of them).
bool read_unsigned(const tinygltf::Model& m, int index, int components, std::vector<std::uint32_t>& out,
                   std::string& error);

struct SceneGraph {
    int scene = 0;
    std::vector<int> parent;       // per node: its parent, -1 for a scene root or a node outside the scene
    std::vector<bool> in_scene;    // reachable from the scene's roots
    std::vector<int> order;        // the scene's nodes, each after its parent, in the file's child order
    std::vector<Trs> rest;         // per node: its own translation, rotation and scale
    std::vector<bool> has_matrix;  // the node's transform was given as a matrix
};

// The node tree of scene `scene` (-1: the file's default scene, else the
// first). Refuses a node that is its own ancestor or has two parents.
bool read_scene(const tinygltf::Model& m, int scene, SceneGraph& out, std::string& error);

// A node's map to its parent's space, and to the scene's, at rest.
Xform rest_world(const SceneGraph& g, int node);

enum class Interp { step, linear, cubic };
enum class Path { translation, rotation, scale };

struct Track {
    int node = 0;
    Path path = Path::translation;
    Interp interp = Interp::linear;
    std::vector<double> times;
    std::vector<double> values;  // per key: width numbers (cubic: in-tangent, value, out-tangent)
};

struct Clip {
    int index = 0;
    std::string name;
    double duration = 0;  // the last key time of any track
    std::vector<Track> tracks;
    double fps = 0;  // from Penwick's own animation extras, 0 when absent
    int frames = 0;
};

// The animations that move nodes of the scene; morph weights are not read.
bool read_clips(const tinygltf::Model& m, const SceneGraph& g, std::vector<Clip>& out, std::string& error);

// Every node's own transform at time `t` of the clip (the rest transform
// where no track moves it).
void sample_clip(const Clip& clip, const SceneGraph& g, double t, std::vector<Trs>& local);

// Whether a track of any clip moves node `node`.
bool animated(const std::vector<Clip>& clips, int node);

}  // namespace gltf_import
