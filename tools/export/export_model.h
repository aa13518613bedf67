// What penwick-export writes, gathered into plain records before any glTF is
// laid out: the skeleton, the meshes of one body, the textures and the
// sampled animations. Every figure is already in glTF's space (y up, facing
// +z; gltf_space.h) and at the export's scale: the root bones carry the axis
// change, and the mesh data is the model at rest in that space.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "pose/model_instance.h"

namespace gltf_export {

struct BoneNode {
    std::string name;  // valid UTF-8, as every name here
    int parent = -1;
    float translation[3] = {};
    float rotation[4] = {0, 0, 0, 1};  // unit quaternion x, y, z, w
    float inverse_bind[16] = {};       // column-major 4x4, as glTF stores matrices
};

// One mesh record: its distinct vertex groups and its triangles.
struct Primitive {
    int material = 0;                    // the index of its texture record
    std::vector<float> positions;        // 3 per vertex, at rest
    std::vector<float> normals;          // 3 per vertex, unit length
    std::vector<float> texcoords;        // 2 per vertex
    std::vector<std::uint8_t> joints;    // 1 per vertex: the vertex's bone
    std::vector<std::uint32_t> indices;  // 3 per triangle, the viewer's winding
};

// The submodel one body part draws for the chosen body.
struct MeshOut {
    std::string name;  // "PART/SUBMODEL"
    int part = 0, submodel = 0;
    std::vector<Primitive> primitives;
};

struct TextureOut {
    std::string name;
    std::int32_t flags = 0;
    int width = 0, height = 0;
    std::vector<std::uint8_t> png;
};

// One sequence: key times and, per bone, the local pose at each key.
struct AnimationOut {
    std::string name;
    int sequence = 0;
    float fps = 0;
    int frames = 0;
    std::vector<float> times;
    std::vector<std::vector<float>> translations;  // per bone, 3 per key
    std::vector<std::vector<float>> rotations;     // per bone, 4 per key, each on the previous key's side
};

enum class Sampling { linear, nearest };

struct ExportModel {
    std::string name;   // the root node's name: the model file's name without its extension
    double scale = 1;   // glTF units per model unit (positive, finite)
    Sampling sampling = Sampling::linear;
    std::vector<BoneNode> bones;
    std::vector<MeshOut> meshes;
    std::vector<TextureOut> textures;
    std::vector<AnimationOut> animations;
};

// The root node's name for a model path: the file name without its last
// extension.
std::string model_name(const std::string& path);

// model_export.cpp, at out.scale: bones with their rest pose and inverse bind
// matrices; the submodels that `body` selects, as the viewer selects them,
// without the triangles that can never be seen; one PNG per texture record
// of the texture source.
void export_skeleton(const ModelInstance& m, ExportModel& out);
void export_meshes(ModelInstance& m, int body, ExportModel& out);
bool export_textures(const ModelInstance& m, ExportModel& out, std::string& error);

// The diagonal of the rest pose's bounding box (the vertices, or the bone
// origins when there are none), in model units; the size the animation keys
// are compared at.
double model_size(const ExportModel& model);

// What in the export is not a finite number ("bone 3's rest pose", ...),
// empty when every value is: glTF carries finite numbers only, and a model
// whose values or pose overflow has no file a reader would accept.
std::string non_finite_part(const ExportModel& model);

// animation_keys.cpp: samples sequence `sequence` through the pose engine
// under the viewer's start settings; keys in glTF's space at `scale`.
AnimationOut export_animation(ModelInstance& m, int sequence, double size, double scale);

// gltf_write.cpp: the binary glTF file; empty when it would not fit the
// format's 32-bit length.
std::vector<std::uint8_t> glb_bytes(const ExportModel& model);

// png_memory.cpp: an 8-bit RGB PNG in memory, rows from the first; false
// when the encoder fails.
bool encode_png_rgb(int width, int height, const std::vector<std::uint8_t>& rgb, std::vector<std::uint8_t>& out);

}  // namespace gltf_export
