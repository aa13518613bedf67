// Builds .mdl files from a short C++ description. Every test fixture, the
// benchmark models and the bundled sample are made with it.
//
// The writer lays records out the way the viewer reads them and fills every
// field the viewer reads from the description; bytes the viewer never reads
// are zero. It does not validate: a description may hold any values, so that
// tests can build files that break the format's rules on purpose. Faults that
// the description cannot express (an offset past the end, a truncated file)
// are made by patching the built bytes.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace model_writer {

using Stream = std::vector<std::int16_t>;  // raw 2-byte entries of a value stream

struct Run {
    std::uint8_t valid;
    std::uint8_t total;
    std::vector<std::int16_t> values;  // `valid` values (the writer writes what is given)
};

// Encodes runs into stream entries: header (valid in byte 0, total in byte 1), values.
Stream runs(const std::vector<Run>& list);

// Run-length compresses one value per frame: a run holds values until a
// stretch of repeats, which become its held tail. Realistic, as a modelling
// tool would write it; total is at most 255.
Stream compress(const std::vector<std::int16_t>& per_frame);

struct Bone {
    std::string name;
    std::int32_t parent = -1;
    std::array<std::int32_t, 6> controller_slot{-1, -1, -1, -1, -1, -1};
    std::array<float, 6> base{};
    std::array<float, 6> scale{1, 1, 1, 1, 1, 1};
};

struct Controller {
    std::int32_t type = 0;
    float start = 0;
    float end = 0;
    std::int32_t channel = 0;
};

// One animation of a sequence: per bone, six streams; an empty stream is
// written as channel offset 0 (not animated).
struct Animation {
    std::vector<std::array<Stream, 6>> bones;
};

struct Sequence {
    std::string name;  // up to 32 bytes; 32 bytes are written without a terminator
    float fps = 10;
    std::int32_t frame_count = 1;
    std::int32_t motion_flags = 0;
    std::int32_t motion_bone = 0;
    std::int32_t blend_count = 1;  // written as given; `anims` holds the animations stored
    std::array<std::int32_t, 2> blend_type{};
    std::array<float, 2> blend_start{};
    std::array<float, 2> blend_end{};
    std::int32_t group = 0;
    std::vector<Animation> anims;
};

struct Texture {
    std::string name;
    std::int32_t flags = 0;
    std::int32_t width = 1;
    std::int32_t height = 1;
    std::vector<std::uint8_t> pixels;  // width * height palette indices
    std::array<std::uint8_t, 768> palette{};
};

struct Vec {
    float x = 0, y = 0, z = 0;
};

struct Mesh {
    std::int32_t skin_ref = 0;
    std::int32_t normal_count = 0;
    std::vector<std::int16_t> commands;  // count, groups of (vertex, normal, s, t), ..., 0
};

struct Submodel {
    std::string name;
    std::vector<std::uint8_t> vertex_bones;
    std::vector<Vec> vertices;
    std::vector<std::uint8_t> normal_bones;
    std::vector<Vec> normals;
    std::vector<Mesh> meshes;
};

struct BodyPart {
    std::string name;
    std::int32_t body_divisor = 1;
    std::vector<Submodel> submodels;
};

struct Model {
    std::vector<Bone> bones;
    std::vector<Controller> controllers;
    std::vector<Sequence> sequences;
    // Number of sequence groups; -1 means one more than the highest group a
    // sequence names (so 1 when every sequence is in the main file).
    std::int32_t group_count = -1;
    std::vector<Texture> textures;
    std::vector<std::vector<std::int16_t>> skins;  // rows (families) of slots
    std::vector<BodyPart> body_parts;
    // Put textures and skins into the "T.mdl" companion; the main file then
    // has texture_count 0 and texture_offset 0.
    bool separate_textures = false;
};

struct Files {
    std::vector<std::uint8_t> main;
    std::vector<std::uint8_t> textures;                 // empty unless separate_textures
    std::vector<std::vector<std::uint8_t>> groups;      // index g = group file g; [0] empty
};

// Lays the model out in memory. Aborts with a message when a stream lies
// beyond the reach of its 16-bit channel offset.
Files build(const Model& model);
// The same for a program that reports the fault: false with the message.
bool build(const Model& model, Files& files, std::string& error);

// Writes the main file to `path` and its companions beside it, named as the
// loader looks for them (mdl::texture_file_name, mdl::group_file_name). On
// failure returns false with the path and the reason in `error`.
bool write_files(const Files& files, const std::string& path, std::string& error);
// The same for tests and fixtures: a failure ends the process with the message.
void write(const Files& files, const std::string& path);
void write(const Model& model, const std::string& path);

// Appends one vertex group (vertex index, normal index, s, t) to a command stream.
void push_vertex(std::vector<std::int16_t>& commands, int vertex, int normal, int s, int t);

// Patching built bytes (little-endian).
void put_i32(std::vector<std::uint8_t>& bytes, std::size_t at, std::int32_t v);
void put_i16(std::vector<std::uint8_t>& bytes, std::size_t at, std::int16_t v);
void put_f32(std::vector<std::uint8_t>& bytes, std::size_t at, float v);
std::int32_t get_i32(const std::vector<std::uint8_t>& bytes, std::size_t at);

}  // namespace model_writer
