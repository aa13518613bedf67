/*
 * Describes a set of small models in code and turns them into file contents for the tests, from
 * the barest model up to one that fills every capacity. Helpers make a texture, a sequence, a
 * submodel and a body part; a builder combines them, then overwrites the fields its model is
 * about. models() passes those descriptions to model_writer::build, while the imported and fault
 * entries arrive as finished files. The helpers use fixed formulas and share no state, so a model
 * described here has the same contents every time.
 */
#include "tests/support/model_catalogue.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "model/model_format.h"
#include "tests/support/fault_fixtures.h"
#include "tests/support/figure_model.h"
#include "tools/import/import_gltf.h"
#include "tools/sample/sample_model.h"

namespace catalogue {
namespace {

using model_writer::Run;

// Pixels cycle through the indices 0, 2, 4, 1, 3, so neighbours in a row differ and only the first
// five palette entries show. The palette is 256 entries of three bytes, byte i being 13 * i cut to
// 8 bits: entry 1 is 39, 52, 65.
model_writer::Texture texture(int width, int height, std::int32_t flags = 0) {
    model_writer::Texture t;
    t.flags = flags;
    t.width = width;
    t.height = height;
    for (int i = 0; i < width * height; ++i) t.pixels.push_back(std::uint8_t(i * 7 % 5));
    for (int i = 0; i < 768; ++i) t.palette[std::size_t(i)] = std::uint8_t(i * 13);
    return t;
}

// Gives one animation with `bones` bones and no value streams. Callers fill what they need as
// anims[0].bones[bone][channel], where channels 0 to 2 move and 3 to 5 turn. A sequence with more
// blends must resize anims and size the bones of the added animations itself.
model_writer::Sequence sequence(const std::string& name, int frames, int bones) {
    model_writer::Sequence s;
    s.name = name;
    s.frame_count = frames;
    s.anims.resize(1);
    s.anims[0].bones.resize(std::size_t(bones));
    return s;
}

// One submodel of `vertices` vertices and normals spread over `bones` bones,
// with one mesh of a strip and a fan over them.
model_writer::Submodel mesh_submodel(int vertices, int bones, int skin_ref = 0) {
    model_writer::Submodel sm;
    for (int v = 0; v < vertices; ++v) {
        const float a = float(v) * 0.7f;
        sm.vertices.push_back({std::cos(a), std::sin(a), float(v) * 0.1f});
        // A normal sits one bone further on than its vertex, so mixing up the two bone lists shows
        // when there are several bones. With 4 vertices on 3 bones the vertices use bones 0, 1, 2,
        // 0 and the normals 1, 2, 0, 1.
        sm.vertex_bones.push_back(std::uint8_t(v % bones));
        sm.normals.push_back({std::cos(a), std::sin(a), 0.5f});
        sm.normal_bones.push_back(std::uint8_t((v + 1) % bones));
    }
    model_writer::Mesh mesh;
    mesh.skin_ref = skin_ref;
    mesh.normal_count = vertices;
    // A positive count opens a strip, a negative one a fan, and 0 ends the stream. The counts are
    // 16-bit, which bounds `vertices`. Vertex and normal indices run in opposite directions, so
    // the two are not interchangeable; both stay in range because there are as many normals as
    // vertices.
    mesh.commands.push_back(std::int16_t(vertices));
    for (int v = 0; v < vertices; ++v) model_writer::push_vertex(mesh.commands, v, vertices - 1 - v, v * 3, v * 5);
    mesh.commands.push_back(std::int16_t(-vertices));
    for (int v = 0; v < vertices; ++v) model_writer::push_vertex(mesh.commands, vertices - 1 - v, v, 1, 2);
    mesh.commands.push_back(0);
    sm.meshes.push_back(mesh);
    return sm;
}

// Takes the submodels by value and moves them in, so callers can pass a braced list. The default
// divisor 1 suits the first or only part; a later part needs the product of the submodel counts
// before it.
model_writer::BodyPart part(const std::string& name, std::vector<model_writer::Submodel> submodels, int divisor = 1) {
    model_writer::BodyPart p;
    p.name = name;
    p.body_divisor = divisor;
    p.submodels = std::move(submodels);
    return p;
}

model_writer::Model minimal() {
    model_writer::Model m;
    m.bones.push_back({"root"});
    m.sequences.push_back(sequence("idle", 1, 1));
    m.separate_textures = true;  // a texture file with no textures
    return m;
}

// The validation tests' model: three bones, a rotation controller, one
// sequence in the main file and one in group file 1, two textures and a
// mesh on skin slot 1.
model_writer::Model validation(bool separate_textures) {
    model_writer::Model m;
    m.bones = {{"root", -1}, {"arm", 0}, {"hand", 1}};
    // Ties the hand's last turning channel to controller 0, the one pushed next; the slot number
    // is an index into m.controllers.
    m.bones[2].controller_slot[5] = 0;
    m.controllers.push_back({mdl::CTL_TURN_Z, -30, 30, 0});
    model_writer::Sequence idle = sequence("idle", 4, 3);
    // A run is written as value count, frames covered, values. Here 2 values cover all 4 frames:
    // 10, 20, then 20 held for frames 2 and 3.
    idle.anims[0].bones[0][3] = model_writer::runs({{2, 4, {10, 20}}});
    m.sequences.push_back(idle);
    model_writer::Sequence walk = sequence("walk", 3, 3);
    walk.group = 1;
    walk.anims[0].bones[1][0] = model_writer::compress({1, 2, 3});
    m.sequences.push_back(walk);
    m.textures.push_back(texture(4, 4));
    m.textures.push_back(texture(3, 5));
    // One family with two slots: the mesh below refers to slot 1, not to a texture directly, and
    // so gets the 3 x 5 texture.
    m.skins = {{0, 1}};
    m.body_parts.push_back(part("body", {mesh_submodel(4, 3, 1)}));
    m.separate_textures = separate_textures;
    return m;
}

}  // namespace

// Every capacity at once: 128 bones, four controllers with the auxiliary
// channel, 32 groups, 2048 vertices and normals, streams ending with their
// files.
model_writer::Model limits() {
    model_writer::Model m;
    // Each bone hangs on the one before it, a single chain 128 deep; bone 0 gets parent -1 and is
    // the root.
    for (int i = 0; i < 128; ++i) m.bones.push_back({std::string("b").append(std::to_string(i)), i - 1});
    m.bones[127].controller_slot = {0, 1, 2, 3, -1, 3};
    // The shifts are 0, 1, 2, 0, so the fourth controller repeats the type of the first. It is
    // then moved to channel 4, the auxiliary one, and channel 3 is left without a controller.
    for (int c = 0; c < 4; ++c) m.controllers.push_back({mdl::CTL_TURN_X << (c % 3), 0, 90, c});
    m.controllers[3].channel = 4;
    for (int g = 0; g < 32; ++g) {
        model_writer::Sequence s = sequence(std::string("g").append(std::to_string(g)), g == 31 ? 1 : 6, 128);
        s.group = g;
        s.motion_flags = mdl::MOTION_X | mdl::MOTION_Y | mdl::MOTION_Z;
        s.motion_bone = 127;
        // Group 1 carries four blends, group 2 two and the rest one. anims has to grow to match
        // blend_count, and the animations added by that start without bones, hence the resize to
        // 128 in the loop.
        s.blend_count = g == 1 ? 4 : g == 2 ? 2 : 1;
        s.anims.resize(std::size_t(s.blend_count));
        for (auto& a : s.anims) {
            a.bones.resize(128);
            // The frames covered add up to 2 + 0 + 1 + 3 = 6, the frame count of these sequences.
            // The third run holds three values for one frame. This is the last channel of the last
            // bone, so no other stream follows it within the animation.
            a.bones[127][5] = model_writer::runs({{2, 2, {1, 2}}, {0, 0, {}}, {3, 1, {3, 4, 5}}, {1, 3, {6}}});
        }
        m.sequences.push_back(s);
    }
    // Sequence 31 has a single frame, so its six-frame stream is replaced by a run that covers
    // just that one.
    m.sequences[31].anims[0].bones[127][5] = model_writer::runs({{1, 1, {9}}});
    for (int t = 0; t < 3; ++t) m.textures.push_back(texture(1 + 100 * t, 3));
    m.skins = {{0, 1, 2}, {2, 1, 0}};
    model_writer::Submodel sm = mesh_submodel(2048, 128);
    // The strip and fan over 2048 vertices give way to one triangle that still reaches both ends
    // of the arrays: vertices 0, 2047, 1 with normals 2047, 0, 2046.
    sm.meshes[0].commands = {3};
    for (int v : {0, 2047, 1}) model_writer::push_vertex(sm.meshes[0].commands, v, 2047 - v, 0, 0);
    sm.meshes[0].commands.push_back(0);
    m.body_parts.push_back(part("body", {sm, mesh_submodel(3, 128, 2)}, 1000));
    return m;
}

namespace {

// Two- and four-way blends over rotational and translational axes, motion
// flags, and a rotation channel with a controller on it.
model_writer::Model blends() {
    model_writer::Model m;
    model_writer::Bone root{"root"};
    root.scale = {0.25f, 0.25f, 0.25f, 0.01f, 0.01f, 0.01f};
    // Copied after the scales are set, so both bones share them; only the name, parent, base and
    // controller slot differ.
    model_writer::Bone arm = root;
    arm.name = "arm";
    arm.parent = 0;
    arm.base = {0, 1, 0, 0, 0, 0.1f};
    arm.controller_slot[4] = 0;
    m.bones = {root, arm};
    m.controllers.push_back({mdl::CTL_TURN_Y | mdl::CTL_WRAP, 0, 360, 0});
    // Values depend on animation, bone and channel, so picking the wrong one changes the pose.
    // Animation 2, bone 1 has 20 + 3 + 0 + 1 = 24, then 28, in channel 0, and 80 - 0 + 17 + 5 =
    // 102, then 110, in channel 3. The turning run covers 3 frames with 2 values, so frame 2 holds
    // 110.
    auto animation = [](int a) {
        model_writer::Animation anim;
        anim.bones.resize(2);
        for (int i = 0; i < 2; ++i) {
            for (int c = 0; c < 3; ++c) {
                const auto v = std::int16_t(10 * a + 3 * i + c + 1);
                anim.bones[std::size_t(i)][std::size_t(c)] = model_writer::runs({{2, 2, {v, std::int16_t(v + 4)}}});
                const auto r = std::int16_t(40 * a - 30 * c + 17 * i + 5);
                anim.bones[std::size_t(i)][std::size_t(3 + c)] = model_writer::runs({{2, 3, {r, std::int16_t(r + 8)}}});
            }
        }
        return anim;
    };
    model_writer::Sequence four = sequence("four", 3, 2);
    four.anims = {animation(0), animation(1), animation(2), animation(3)};
    four.blend_count = 4;
    four.blend_type = {mdl::CTL_TURN_X, mdl::CTL_TURN_Y};
    // The first axis runs upwards from -45 to 45 and the second downwards from 45 to -45, so a
    // reversed range is covered too.
    four.blend_start = {-45, 45};
    four.blend_end = {45, -45};
    four.motion_flags = mdl::MOTION_X | mdl::MOTION_Z;
    four.motion_bone = 1;
    m.sequences.push_back(four);
    // Starts as a copy of "four" and keeps its frames and motion bone. The resize keeps animations
    // 0 and 1 and must agree with blend_count.
    model_writer::Sequence two = four;
    two.name = "two";
    two.anims.resize(2);
    two.blend_count = 2;
    two.blend_type = {mdl::CTL_MOVE_Z, 0};
    two.blend_start = {0, 0};
    two.blend_end = {10, 0};
    two.motion_flags = mdl::MOTION_Y;
    m.sequences.push_back(two);
    model_writer::Sequence wide = two;
    wide.name = "wide";
    wide.blend_type = {mdl::CTL_TURN_Z, 0};
    // The range spans 720 degrees, two full turns, so different settings can stand for the same
    // angle.
    wide.blend_start = {-180, 0};
    wide.blend_end = {540, 0};
    m.sequences.push_back(wide);
    m.textures.push_back(texture(2, 2));
    m.skins = {{0}};
    m.body_parts.push_back(part("arm", {mesh_submodel(5, 2)}));
    return m;
}

// Every controller type with and without wrapping, reversed and full-turn
// ranges, an empty range and the auxiliary channel.
model_writer::Model controllers() {
    model_writer::Model m;
    model_writer::Bone root{"root"};
    // A controller may drive several channels: controller 0 serves the root's channels 0 and 4 and
    // the child's channel 5. A slot of -1 leaves the channel without one.
    root.controller_slot = {0, 1, 2, 3, 0, 1};
    model_writer::Bone child{"child", 0};
    child.controller_slot = {-1, -1, 3, 2, 1, 0};
    m.bones = {root, child};
    m.controllers = {{mdl::CTL_TURN_Z, -30, 30, 0},
                     {mdl::CTL_TURN_X | mdl::CTL_WRAP, -180, 180, 1},
                     {mdl::CTL_MOVE_Y, 10, -10, 2},
                     {mdl::CTL_TURN_Y, 5, 5, 4}};
    model_writer::Sequence s = sequence("turn", 2, 2);
    // Two runs of one frame each: 100 at frame 0 and -100 at frame 1, so going from one frame to
    // the next crosses from run to run.
    s.anims[0].bones[0][5] = model_writer::runs({{1, 1, {100}}, {1, 1, {-100}}});
    m.sequences.push_back(s);
    m.sequences.push_back(sequence("still", 1, 2));
    m.textures.push_back(texture(1, 1));
    m.skins = {{0}};
    m.body_parts.push_back(part("body", {mesh_submodel(3, 2)}));
    return m;
}

// Flat, chrome and flat-chrome textures of sizes that resample up, down and
// not at all, three skin families, meshes that share a texture and one with
// an empty stream.
model_writer::Model textures() {
    model_writer::Model m;
    m.bones = {{"root"}, {"tip", 0}};
    m.bones[1].base = {0, 0, 2, 0, 0, 0};
    m.sequences.push_back(sequence("idle", 1, 2));
    m.textures = {texture(3, 5), texture(8, 4, mdl::TEX_CHROME), texture(300, 2, mdl::TEX_FLAT),
                  texture(1, 1, mdl::TEX_FLAT | mdl::TEX_CHROME), texture(512, 1)};
    // A family maps the four slots to textures. Texture 4 is reached only through slot 0 of the
    // second family, and the third family sends every slot to texture 1.
    m.skins = {{0, 1, 2, 3}, {4, 3, 2, 1}, {1, 1, 1, 1}};
    model_writer::Submodel sm = mesh_submodel(4, 2);
    for (int slot = 1; slot < 4; ++slot) {
        model_writer::Mesh mesh = sm.meshes[0];
        mesh.skin_ref = slot;
        // The copies draw with the normals the first mesh already counts. Setting 0 keeps the sum
        // over the meshes at 4, the number of normals in the submodel.
        mesh.normal_count = 0;
        sm.meshes.push_back(mesh);
    }
    // The stream is nothing but its closing 0, so this mesh draws no triangles.
    sm.meshes.push_back({1, 0, {0}});
    m.body_parts.push_back(part("body", {sm}));
    return m;
}

// Body parts of several submodels and divisors, one submodel with nothing
// in it; textures in the companion file.
model_writer::Model bodies() {
    model_writer::Model m;
    m.bones.push_back({"root"});
    m.sequences.push_back(sequence("idle", 1, 1));
    m.textures.push_back(texture(2, 2));
    m.skins = {{0}};
    m.body_parts.push_back(part("head", {mesh_submodel(3, 1), mesh_submodel(4, 1)}, 1));
    // The divisor 2 is the number of heads, so the body number counts through 2 * 3 = 6
    // combinations. Body 3 gives head 3 % 2 = 1 and arm 3 / 2 % 3 = 1, the empty submodel.
    m.body_parts.push_back(part("arm", {mesh_submodel(3, 1), model_writer::Submodel{}, mesh_submodel(5, 1)}, 2));
    m.separate_textures = true;
    return m;
}

// Value streams at their edges: runs of total 0, more values than frames,
// held tails, a successor in the next run, streams in a group file, and a
// long sequence with few runs.
model_writer::Model streams() {
    model_writer::Model m;
    m.bones = {{"root"}, {"a", 0}, {"b", 1}};
    model_writer::Sequence s = sequence("edges", 8, 3);
    // The runs cover 0 + 3 + 2 + 1 + 4 = 10 frames, two more than the sequence has. Frames 0 to 2
    // are 5, then come 6, 7 and 8, and 11 from frame 6 on; the 9 and 10 lie beyond the one frame
    // their run covers.
    s.anims[0].bones[0][0] =
        model_writer::runs({{0, 0, {}}, {1, 3, {5}}, {2, 2, {6, 7}}, {3, 1, {8, 9, 10}}, {1, 4, {11}}});
    s.anims[0].bones[0][3] = model_writer::runs({{1, 1, {10}}, {1, 1, {30}}, {2, 6, {-5, 40}}});
    // Frame 1 holds 10, and its successor 30 is the first value of the next run.
    s.anims[0].bones[1][4] = model_writer::runs({{1, 2, {10}}, {1, 6, {30}}});
    s.anims[0].bones[2][1] = model_writer::runs({{8, 8, {1, 2, 3, 4, 5, 6, 7, 8}}});
    // The first run covers 3 frames without holding any value; 7 starts at frame 3.
    s.anims[0].bones[2][5] = model_writer::runs({{0, 3, {}}, {1, 5, {7}}});
    m.sequences.push_back(s);
    model_writer::Sequence grouped = sequence("grouped", 5, 3);
    // No sequence uses group 1, so the group numbers have a gap.
    grouped.group = 2;
    grouped.fps = 1000;
    grouped.anims[0].bones[1][2] = model_writer::compress({1, 1, 1, 2, 3});
    m.sequences.push_back(grouped);
    model_writer::Sequence longer = sequence("long", 600, 3);
    longer.fps = 0.5f;
    // Three runs of 255 cover 765 frames, enough for the 600; two would end at 510. Frame 254 is
    // the last with 3, and 9 starts at frame 510.
    longer.anims[0].bones[0][5] = model_writer::runs({{1, 255, {3}}, {1, 255, {-3}}, {1, 255, {9}}});
    m.sequences.push_back(longer);
    m.textures.push_back(texture(1, 1));
    m.skins = {{0}};
    m.body_parts.push_back(part("body", {mesh_submodel(3, 3)}));
    return m;
}

// A model as penwick-import makes it, of a file Blender's glTF exporter wrote.
model_writer::Files imported() {
    model_writer::Files files;
    gltf_import::Report report;
    std::string error;
    // A failed import ends the process with its message, since an entry without files would
    // quietly take this kind of model out of the tests.
    if (gltf_import::import_gltf(PENWICK_IMPORT_SOURCE, {}, files, report, error) != gltf_import::Failure::none) {
        std::fprintf(stderr, "catalogue: %s\n", error.c_str());
        std::abort();
    }
    return files;
}

}  // namespace

// Builds everything anew, import included, on each call, so a caller that loops over the entries
// should keep the result. "limits" comes from the same function that the header offers on its own.
std::vector<Entry> models() {
    return {
        {"minimal", model_writer::build(minimal())},
        {"validation", model_writer::build(validation(false))},
        {"validation_texture_file", model_writer::build(validation(true))},
        {"figure", model_writer::build(shellfix::figure_model())},
        {"limits", model_writer::build(limits())},
        {"blends", model_writer::build(blends())},
        {"controllers", model_writer::build(controllers())},
        {"textures", model_writer::build(textures())},
        {"bodies", model_writer::build(bodies())},
        {"streams", model_writer::build(streams())},
        {"sample", model_writer::build(sample::sample_model())},
        {"imported", imported()},
        {"texture_array_over_the_header", faults::texture_array_over_the_header()},
        {"texture_over_vertex_count", faults::texture_over_vertex_count()},
        {"texture_over_body_part_count", faults::texture_over_body_part_count()},
        {"overlapping_arrays", faults::overlapping_arrays(12, 12, 24)},
        {"command_chains", faults::command_chains(7, 3)},
        {"part_in_the_header", faults::part_in_the_header(0)},
    };
}

}  // namespace catalogue
