// What penwick-info reports about a loaded model, gathered into plain
// records before anything is printed, so the text and JSON forms agree.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "pose/model_instance.h"

namespace info {

struct FileEntry {
    std::string role;  // "main", "textures" or "group N"
    std::string path;
    std::size_t bytes = 0;
};

// Names are the record's bytes (not necessarily UTF-8), or, for an empty
// one, the name penwick-export gives it ("bone 3", "texture 0", "part 1");
// a submodel's depends on its place in its part and is given when printed.
struct BoneEntry {
    std::string name;
    int parent = -1;
    bool animated[6] = {};        // channel has data in some animation of some sequence
    int controller_slot[6] = {};  // -1 for none
};

struct ControllerEntry {
    std::int32_t type = 0;
    double start = 0, end = 0;
    int channel = 0;
};

struct SequenceEntry {
    std::string name;
    double fps = 0;
    int frames = 0;
    int length_ms = 0;
    int blend_count = 0;
    std::int32_t blend_type[2] = {};
    double blend_start[2] = {}, blend_end[2] = {};
    int motion_flags = 0;
    int motion_bone = 0;
    int group = 0;
};

struct SubmodelEntry {
    std::string name;  // empty when the record's is: see submodel_name()
    int vertices = 0;
    int normals = 0;
    int meshes = 0;
    int triangles = 0;
};

// A part's submodels are ModelReport::submodels[first_submodel ..
// first_submodel + submodel_count - 1]: parts whose arrays overlap share
// entries there, so the report holds what the file holds, not one entry per
// submodel per part as it prints.
struct BodyPartEntry {
    std::string name;
    int body_divisor = 0;
    std::size_t first_submodel = 0, submodel_count = 0;
};

struct TextureEntry {
    std::string name;
    int width = 0, height = 0;
    int upload_width = 0, upload_height = 0;
    std::int32_t flags = 0;
};

// Records the report read while totalling the body parts, not printed: the
// tests hold it to the file's size on files whose arrays and streams overlap.
struct ReportWork {
    std::int64_t submodels_read = 0;  // submodel records
    std::int64_t meshes_read = 0;     // mesh records
    std::int64_t command_reads = 0;   // command entries, vertex groups and table blocks the summary read
};

struct ModelReport {
    std::vector<FileEntry> files;
    std::vector<BoneEntry> bones;
    std::vector<ControllerEntry> controllers;
    std::vector<SequenceEntry> sequences;
    int group_count = 0;
    std::vector<BodyPartEntry> body_parts;
    std::vector<SubmodelEntry> submodels;  // those the parts name, each record once
    std::int64_t bodies = 0;  // the number of bodies the viewer steps through (mdl::body_count)
    bool textures_in_companion = false;
    std::vector<TextureEntry> textures;
    int skin_families = 0, skin_slots = 0;
    std::vector<std::vector<int>> skins;
    ReportWork work;
};

// Bone transforms at one frame of one sequence.
struct PoseReport {
    int sequence = 0;
    std::string name;
    double requested_frame = 0;
    float frame = 0;  // the frame evaluated, in the range playback reaches
    std::vector<Mat34> transforms;
};

// Reads the loaded buffers; the current sequence is switched while lengths
// are taken and put back afterwards.
ModelReport describe_model(ModelInstance& m, const std::string& path);

// Selects the sequence after the viewer's start settings, resets the blend
// axes as every viewer frame does, and evaluates the pose at `frame`
// (finite, not negative) brought into the sequence's playback range.
PoseReport pose_at(ModelInstance& m, int sequence, double frame);

// The name of submodel `index` of a part: its own, or "submodel INDEX".
std::string submodel_name(const SubmodelEntry& s, std::size_t index);

// Names of the type bits: "turn_z|wrap"; "none" for 0.
std::string type_name(std::int32_t type);
// Names of the texture flags: "flat|chrome"; "none" for 0.
std::string texture_flag_name(std::int32_t flags);

}  // namespace info
