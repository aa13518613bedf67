#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>

#include "fixture_files.h"
#include "model/model_format.h"
#include "model/command_summary.h"
#include "model/value_stream_walk.h"
#include "model/validate.h"
#include "pose/model_instance.h"
#include "tests/support/fault_fixtures.h"
#include "tests/support/model_catalogue.h"

namespace {

using Bytes = std::vector<std::uint8_t>;
using model_writer::get_i32;
using model_writer::put_i16;
using model_writer::put_i32;

// Three bones, one controller, a sequence in the main file and one in group
// file 1 (its stream is the last thing in that file), two textures with a
// skin row, and one body part whose mesh uses skin slot 1.
model_writer::Model base_model() {
    model_writer::Model m;
    m.bones = {{"root", -1}, {"arm", 0}, {"hand", 1}};
    m.bones[2].controller_slot[5] = 0;
    m.controllers.push_back({mdl::CTL_TURN_Z, -30, 30, 0});
    model_writer::Sequence idle;
    idle.name = "idle";
    idle.frame_count = 4;
    idle.anims.resize(1);
    idle.anims[0].bones.resize(3);
    idle.anims[0].bones[0][3] = model_writer::runs({{2, 4, {10, 20}}});
    m.sequences.push_back(idle);
    model_writer::Sequence walk = idle;
    walk.name = "walk";
    walk.frame_count = 3;
    walk.group = 1;
    walk.anims[0].bones[0][3] = {};
    walk.anims[0].bones[1][0] = model_writer::compress({1, 2, 3});
    m.sequences.push_back(walk);
    m.textures.push_back(fixture::solid_texture(4, 4, 1));
    m.textures.push_back(fixture::solid_texture(3, 5, 2));
    m.skins = {{0, 1}};
    m.body_parts.push_back(fixture::triangle_part(4, 3));
    m.body_parts[0].submodels[0].meshes[0].skin_ref = 1;
    return m;
}

// Offsets of records inside built bytes, read the way the loader reads them.
std::size_t sequence_at(const Bytes& main, int i) { return std::size_t(get_i32(main, 168)) + 176 * std::size_t(i); }
std::size_t submodel_at(const Bytes& main) { return std::size_t(get_i32(main, std::size_t(get_i32(main, 208)) + 72)); }
std::size_t mesh_at(const Bytes& main) { return std::size_t(get_i32(main, submodel_at(main) + 76)); }
std::size_t texture_at(const Bytes& file, int i) { return std::size_t(get_i32(file, 184)) + 80 * std::size_t(i); }
model_writer::Submodel& sub(model_writer::Model& m) { return m.body_parts[0].submodels[0]; }
std::size_t anim_start(const Bytes& main, int sequence) {
    const std::size_t group0 = std::size_t(get_i32(main, 176));
    return std::size_t(get_i32(main, group0 + 100) + get_i32(main, sequence_at(main, sequence) + 124));
}

mdl::LoadError load_files(const model_writer::Files& built) {
    fixture::serve(built, "w.mdl");
    ModelInstance mi;
    return mi.load_with("w.mdl", fixture::memory_reader, nullptr);
}

struct Fault {
    const char* name;
    std::function<void(model_writer::Model&)> describe;  // change to the description, or null
    std::function<void(model_writer::Files&)> patch;     // change to the built bytes, or null
    const char* file;                            // the file the fault is reported in
    mdl::Reason id;                              // the rule it breaks
    const char* reason;                          // expected part of the reason
};

void check_faults(const std::vector<Fault>& faults) {
    for (const Fault& f : faults) {
        model_writer::Model m = base_model();
        if (f.describe) f.describe(m);
        model_writer::Files built = model_writer::build(m);
        if (f.patch) f.patch(built);
        mdl::LoadError err = load_files(built);
        EXPECT_EQ(err.status, mdl::LoadStatus::invalid) << f.name << ": " << err.message();
        EXPECT_EQ(err.path, f.file) << f.name;
        EXPECT_EQ(err.id, f.id) << f.name;
        EXPECT_THAT(err.reason, testing::HasSubstr(f.reason)) << f.name;
        EXPECT_THAT(err.message(), testing::StartsWith(std::string("invalid model file ") + f.file + ": ")) << f.name;
    }
}

TEST(Validation, BaseModelIsAccepted) {
    mdl::LoadError err = load_files(model_writer::build(base_model()));
    EXPECT_FALSE(err) << err.message();
}

// group_count 0 reads no group file, yet sequences of the main file still
// find their data through group record 0, which such a file may well hold.
TEST(Validation, GroupCountZeroLoadsThroughGroupRecordZero) {
    model_writer::Model m = base_model();
    m.sequences.pop_back();
    model_writer::Files built = model_writer::build(m);
    put_i32(built.main, 172, 0);
    fixture::serve(built, "w.mdl");
    ModelInstance mi;
    mdl::LoadError err = mi.load_with("w.mdl", fixture::memory_reader, nullptr);
    EXPECT_FALSE(err) << err.message();
    EXPECT_EQ(mi.main_header().group_count(), 0);
    EXPECT_TRUE(mi.group_data[1].empty());
}

TEST(Validation, HeaderBonesControllersAndSequences) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    check_faults({
        {"truncated header", nullptr, [](model_writer::Files& b) { b.main.resize(200); }, "w.mdl",
         mdl::Reason::header_too_small, "the file is 200 bytes long, too small for the 212-byte header"},
        {"129 bones", nullptr, [](model_writer::Files& b) { put_i32(b.main, 140, 129); }, "w.mdl",
         mdl::Reason::count_out_of_range, "bone_count 129 is not 0 to 128"},
        {"negative bone count", nullptr, [](model_writer::Files& b) { put_i32(b.main, 140, -1); }, "w.mdl",
         mdl::Reason::count_out_of_range, "bone_count -1 is not 0 to 128"},
        {"bone array past the end", nullptr,
         [](model_writer::Files& b) { put_i32(b.main, 144, std::int32_t(b.main.size()) - 300); }, "w.mdl",
         mdl::Reason::array_outside_file, "the bone array (3 x 112 bytes at offset"},
        {"bone offset negative", nullptr, [](model_writer::Files& b) { put_i32(b.main, 144, -112); }, "w.mdl",
         mdl::Reason::array_outside_file, "the bone array"},
        {"parent after child", [](model_writer::Model& m) { m.bones[1].parent = 2; }, nullptr, "w.mdl",
         mdl::Reason::parent_not_earlier, "bone 1: parent 2 is not -1 or an earlier bone"},
        {"bone its own parent", [](model_writer::Model& m) { m.bones[0].parent = 0; }, nullptr, "w.mdl",
         mdl::Reason::parent_not_earlier, "bone 0: parent 0 is not -1 or an earlier bone"},
        {"parent -2", [](model_writer::Model& m) { m.bones[2].parent = -2; }, nullptr, "w.mdl",
         mdl::Reason::parent_not_earlier, "bone 2: parent -2"},
        {"controller slot past the controllers", [](model_writer::Model& m) { m.bones[2].controller_slot[4] = 1; },
         nullptr, "w.mdl", mdl::Reason::controller_slot_invalid,
         "bone 2: controller_slot of channel 4 is 1, not -1 or a controller index below controller_count 1"},
        {"controller slot -2", [](model_writer::Model& m) { m.bones[0].controller_slot[0] = -2; }, nullptr, "w.mdl",
         mdl::Reason::controller_slot_invalid, "bone 0: controller_slot of channel 0 is -2"},
        {"five controllers", [](model_writer::Model& m) { m.controllers.resize(5, m.controllers[0]); }, nullptr,
         "w.mdl", mdl::Reason::count_out_of_range, "controller_count 5 is not 0 to 4"},
        {"controller array past the end", nullptr,
         [](model_writer::Files& b) { put_i32(b.main, 152, std::int32_t(b.main.size()) - 10); }, "w.mdl",
         mdl::Reason::array_outside_file, "the controller array"},
        {"controller channel 5", [](model_writer::Model& m) { m.controllers[0].channel = 5; }, nullptr, "w.mdl",
         mdl::Reason::count_out_of_range, "controller 0: channel 5 is not 0 to 4"},
        {"controller channel -1", [](model_writer::Model& m) { m.controllers[0].channel = -1; }, nullptr, "w.mdl",
         mdl::Reason::count_out_of_range, "controller 0: channel -1 is not 0 to 4"},
        {"no sequences", [](model_writer::Model& m) { m.sequences.clear(); }, nullptr, "w.mdl",
         mdl::Reason::no_sequences, "a model with no sequences"},
        {"sequence array past the end", nullptr,
         [](model_writer::Files& b) { put_i32(b.main, 168, std::int32_t(b.main.size()) - 176); }, "w.mdl",
         mdl::Reason::array_outside_file, "the sequence array (2 x 176 bytes"},
        {"fps NaN", [nan](model_writer::Model& m) { m.sequences[1].fps = nan; }, nullptr, "w.mdl",
         mdl::Reason::fps_not_finite, "sequence 1 'walk': fps is not a finite number"},
        {"fps infinite", [](model_writer::Model& m) { m.sequences[0].fps = std::numeric_limits<float>::infinity(); },
         nullptr, "w.mdl", mdl::Reason::fps_not_finite, "sequence 0 'idle': fps is not a finite number"},
        {"motion bone past the bones",
         [](model_writer::Model& m) {
             m.sequences[0].motion_flags = mdl::MOTION_Y;
             m.sequences[0].motion_bone = 3;
         },
         nullptr, "w.mdl", mdl::Reason::index_not_below, "sequence 0 'idle': motion_bone 3 is not below bone_count 3"},
        {"negative motion bone",
         [](model_writer::Model& m) {
             m.sequences[0].motion_flags = mdl::MOTION_Z;
             m.sequences[0].motion_bone = -1;
         },
         nullptr, "w.mdl", mdl::Reason::negative, "motion_bone -1 is negative"},
        {"sequence group past group_count", [](model_writer::Model& m) { m.group_count = 1; }, nullptr, "w.mdl",
         mdl::Reason::index_not_below, "sequence 1 'walk': group 1 is not below group_count 1"},
        {"group_count 0 with a grouped sequence", [](model_writer::Model& m) { m.group_count = 0; }, nullptr, "w.mdl",
         mdl::Reason::index_not_below, "sequence 1 'walk': group 1 is not below group_count 0"},
        {"group_count 0 with no group record in the file", nullptr,
         [](model_writer::Files& b) {
             put_i32(b.main, 172, 0);
             put_i32(b.main, 176, std::int32_t(b.main.size()) - 50);
         },
         "w.mdl", mdl::Reason::array_outside_file, "the group array (1 x 104 bytes"},
        {"negative group", nullptr, [](model_writer::Files& b) { put_i32(b.main, sequence_at(b.main, 1) + 156, -1); },
         "w.mdl", mdl::Reason::negative, "sequence 1 'walk': group -1 is negative"},
        {"33 groups", nullptr, [](model_writer::Files& b) { put_i32(b.main, 172, 33); }, "w.mdl",
         mdl::Reason::count_out_of_range, "group_count 33 is not 0 to 32"},
        {"group array past the end", nullptr,
         [](model_writer::Files& b) { put_i32(b.main, 176, std::int32_t(b.main.size()) - 104); }, "w.mdl",
         mdl::Reason::array_outside_file, "the group array (2 x 104 bytes"},
    });
}

TEST(Validation, BodyPartsSubmodelsAndCommandStreams) {
    check_faults({
        {"negative body part count", nullptr, [](model_writer::Files& b) { put_i32(b.main, 204, -1); }, "w.mdl",
         mdl::Reason::negative, "body_part_count -1 is negative"},
        {"body part array past the end", nullptr,
         [](model_writer::Files& b) { put_i32(b.main, 208, std::int32_t(b.main.size()) - 40); }, "w.mdl",
         mdl::Reason::array_outside_file, "the body part array"},
        {"zero body_divisor", [](model_writer::Model& m) { m.body_parts[0].body_divisor = 0; }, nullptr, "w.mdl",
         mdl::Reason::not_above_zero, "body part 0: body_divisor 0 is not above 0"},
        {"negative body_divisor", [](model_writer::Model& m) { m.body_parts[0].body_divisor = -3; }, nullptr, "w.mdl",
         mdl::Reason::not_above_zero, "body part 0: body_divisor -3 is not above 0"},
        {"no submodels", [](model_writer::Model& m) { m.body_parts[0].submodels.clear(); }, nullptr, "w.mdl",
         mdl::Reason::not_above_zero, "body part 0: submodel_count 0 is not above 0"},
        {"submodel array past the end", nullptr,
         [](model_writer::Files& b) {
             put_i32(b.main, std::size_t(get_i32(b.main, 208)) + 72, std::int32_t(b.main.size()));
         },
         "w.mdl", mdl::Reason::array_outside_file, "body part 0: the submodel array"},
        {"2049 vertices", nullptr, [](model_writer::Files& b) { put_i32(b.main, submodel_at(b.main) + 80, 2049); },
         "w.mdl", mdl::Reason::count_out_of_range, "body part 0, submodel 0: vertex_count 2049 is not 0 to 2048"},
        {"vertex array past the end", nullptr,
         [](model_writer::Files& b) { put_i32(b.main, submodel_at(b.main) + 88, std::int32_t(b.main.size()) - 40); },
         "w.mdl", mdl::Reason::array_outside_file, "body part 0, submodel 0: the vertices (4 x 12 bytes"},
        {"vertex bone past the bones", [](model_writer::Model& m) { sub(m).vertex_bones[1] = 3; }, nullptr, "w.mdl",
         mdl::Reason::bone_index_not_below, "body part 0, submodel 0: vertex 1 has bone 3, not below bone_count 3"},
        {"normal bone past the bones", [](model_writer::Model& m) { sub(m).normal_bones[2] = 200; }, nullptr, "w.mdl",
         mdl::Reason::bone_index_not_below, "body part 0, submodel 0: normal 2 has bone 200, not below bone_count 3"},
        {"negative normal_count", [](model_writer::Model& m) { sub(m).meshes[0].normal_count = -1; }, nullptr, "w.mdl",
         mdl::Reason::negative, "body part 0, submodel 0, mesh 0: normal_count -1 is negative"},
        {"2049 normals over two meshes",
         [](model_writer::Model& m) {
             sub(m).meshes.push_back(sub(m).meshes[0]);
             sub(m).meshes[1].normal_count = 2046;
         },
         nullptr, "w.mdl", mdl::Reason::too_many_normals, "the normal_count of its meshes add up to more than 2048"},
        {"normals past the end", [](model_writer::Model& m) { sub(m).meshes[0].normal_count = 2000; }, nullptr, "w.mdl",
         mdl::Reason::array_outside_file, "the normal bone indices (2000 x 1 bytes"},
        {"mesh array past the end", nullptr,
         [](model_writer::Files& b) { put_i32(b.main, submodel_at(b.main) + 76, std::int32_t(b.main.size()) - 10); },
         "w.mdl", mdl::Reason::array_outside_file, "body part 0, submodel 0: the mesh array (1 x 20 bytes"},
        {"vertex index past the vertices",
         [](model_writer::Model& m) {
             auto& c = sub(m).meshes[0].commands;
             c = {-3};
             model_writer::push_vertex(c, 0, 0, 0, 0);
             model_writer::push_vertex(c, 4, 1, 0, 0);
             model_writer::push_vertex(c, 2, 2, 0, 0);
             c.push_back(0);
         },
         nullptr, "w.mdl", mdl::Reason::command_index_not_below,
         "body part 0, submodel 0, mesh 0: vertex index 4 in the command stream is not below its vertex count 4"},
        {"negative vertex index", [](model_writer::Model& m) { sub(m).meshes[0].commands[1] = -1; }, nullptr, "w.mdl",
         mdl::Reason::command_index_negative, "vertex index -1 in the command stream is negative"},
        {"normal index past the normals", [](model_writer::Model& m) { sub(m).meshes[0].commands[2 + 4 * 2] = 3; },
         nullptr, "w.mdl", mdl::Reason::command_index_not_below,
         "normal index 3 in the command stream is not below its normal count 3"},
        {"negative normal index", [](model_writer::Model& m) { sub(m).meshes[0].commands[2] = -7; }, nullptr, "w.mdl",
         mdl::Reason::command_index_negative, "normal index -7 in the command stream is negative"},
        {"index in a second strip",
         [](model_writer::Model& m) {
             auto& c = sub(m).meshes[0].commands;
             c.pop_back();
             c.push_back(1);
             model_writer::push_vertex(c, 9, 0, 0, 0);
             c.push_back(0);
         },
         nullptr, "w.mdl", mdl::Reason::command_index_not_below,
         "vertex index 9 in the command stream is not below its vertex count 4"},
        {"command stream running off the file", nullptr,
         [](model_writer::Files& b) {
             put_i32(b.main, mesh_at(b.main) + 4, std::int32_t(b.main.size()) - 2);
             put_i16(b.main, b.main.size() - 2, 5);
         },
         "w.mdl", mdl::Reason::commands_past_end, "the command stream at offset"},
        {"command stream without its closing 0", nullptr,
         [](model_writer::Files& b) { put_i32(b.main, mesh_at(b.main) + 4, std::int32_t(b.main.size())); }, "w.mdl",
         mdl::Reason::commands_past_end, "runs past the end of the file"},
        {"negative command offset", nullptr, [](model_writer::Files& b) { put_i32(b.main, mesh_at(b.main) + 4, -8); },
         "w.mdl", mdl::Reason::commands_past_end, "the command stream at offset -8 runs past the end"},
    });
}

TEST(Validation, TexturesAndSkins) {
    check_faults({
        {"texture width 0",
         [](model_writer::Model& m) {
             m.textures[1].width = 0;
             m.textures[1].pixels.clear();
         },
         nullptr, "w.mdl", mdl::Reason::not_above_zero, "texture 1: width 0 is not above 0"},
        {"negative texture height", [](model_writer::Model& m) { m.textures[0].height = -4; }, nullptr, "w.mdl",
         mdl::Reason::not_above_zero, "texture 0: height -4 is not above 0"},
        {"pixels past the end", nullptr,
         [](model_writer::Files& b) { put_i32(b.main, texture_at(b.main, 0) + 76, std::int32_t(b.main.size()) - 700); },
         "w.mdl", mdl::Reason::pixels_outside_file, "texture 0: pixels and palette (784 bytes at offset"},
        {"pixel count beyond 32 bits", nullptr,
         [](model_writer::Files& b) {
             put_i32(b.main, texture_at(b.main, 1) + 68, 65536);
             put_i32(b.main, texture_at(b.main, 1) + 72, 65536);
         },
         "w.mdl", mdl::Reason::pixels_outside_file, "texture 1: pixels and palette (4294968064 bytes"},
        {"texture array past the end", nullptr,
         [](model_writer::Files& b) { put_i32(b.main, 184, std::int32_t(b.main.size()) - 80); }, "w.mdl",
         mdl::Reason::array_outside_file, "the texture array (2 x 80 bytes"},
        {"negative texture count", nullptr, [](model_writer::Files& b) { put_i32(b.main, 180, -1); }, "w.mdl",
         mdl::Reason::negative, "texture_count -1 is negative"},
        // No upload reads the records, but drawing does: over the header, where width is 0.
        {"textures at offset 0", nullptr, [](model_writer::Files& b) { put_i32(b.main, 184, 0); }, "w.mdl",
         mdl::Reason::skin_texture_size, "skin family 0, slot 0: texture 0 has width 0, not above 0"},
        {"skin entry past the textures",
         [](model_writer::Model& m) {
             m.skins = {{0, 5}};
         },
         nullptr, "w.mdl", mdl::Reason::index_not_below,
         "skin family 0, slot 1: texture 5 is not below texture_count 2"},
        {"negative skin entry in a later family",
         [](model_writer::Model& m) {
             m.skins = {{0, 1}, {-1, 0}};
         },
         nullptr, "w.mdl", mdl::Reason::negative, "skin family 1, slot 0: texture -1 is negative"},
        {"skin table past the end", nullptr,
         [](model_writer::Files& b) { put_i32(b.main, 200, std::int32_t(b.main.size()) - 2); }, "w.mdl",
         mdl::Reason::array_outside_file, "the skin table (2 x 2 bytes"},
        {"no skin families for a model with meshes", nullptr, [](model_writer::Files& b) { put_i32(b.main, 196, 0); },
         "w.mdl", mdl::Reason::no_skins_for_meshes, "skin_family_count is 0, but the model has meshes to skin"},
        {"skin_ref past the slots", [](model_writer::Model& m) { m.body_parts[0].submodels[0].meshes[0].skin_ref = 2; },
         nullptr, "w.mdl", mdl::Reason::index_not_below,
         "body part 0, submodel 0, mesh 0: skin_ref 2 is not below skin_slot_count 2"},
        {"negative skin_ref", [](model_writer::Model& m) { m.body_parts[0].submodels[0].meshes[0].skin_ref = -1; },
         nullptr, "w.mdl", mdl::Reason::negative, "skin_ref -1 is negative"},
        // Faults of the texture file are reported against it.
        {"texture file too small", [](model_writer::Model& m) { m.separate_textures = true; },
         [](model_writer::Files& b) { b.textures.resize(150); }, "wT.mdl", mdl::Reason::header_too_small,
         "the file is 150 bytes long, too small for the 212-byte header"},
        {"texture file width 0",
         [](model_writer::Model& m) {
             m.separate_textures = true;
             m.textures[0].width = 0;
             m.textures[0].pixels.clear();
         },
         nullptr, "wT.mdl", mdl::Reason::not_above_zero, "texture 0: width 0 is not above 0"},
        {"texture file skin entry",
         [](model_writer::Model& m) {
             m.separate_textures = true;
             m.skins = {{0, 2}};
         },
         nullptr, "wT.mdl", mdl::Reason::index_not_below,
         "skin family 0, slot 1: texture 2 is not below texture_count 2"},
        {"skin_ref against the texture file's slots",
         [](model_writer::Model& m) {
             m.separate_textures = true;
             m.skins = {{1}};
         },
         nullptr, "w.mdl", mdl::Reason::index_not_below, "skin_ref 1 is not below skin_slot_count 1"},
    });
}

TEST(Validation, AnimationStreams) {
    check_faults({
        {"animation arrays past the end", nullptr,
         [](model_writer::Files& b) { put_i32(b.main, sequence_at(b.main, 0) + 124, std::int32_t(b.main.size())); },
         "w.mdl", mdl::Reason::animations_outside_file,
         "sequence 0 'idle': its 1 animation arrays of 3 bones at offset"},
        // The group file holds 16 bytes of padding, 36 of channels and 8 of stream.
        {"blend_count 4 with one animation stored", [](model_writer::Model& m) { m.sequences[1].blend_count = 4; },
         nullptr, "w01.mdl", mdl::Reason::animations_outside_file,
         "sequence 1 'walk': its 4 animation arrays of 3 bones at offset 16 do not lie inside its group file of 60 "
         "bytes"},
        {"blend_count 3 reads two animations", [](model_writer::Model& m) { m.sequences[1].blend_count = 3; }, nullptr,
         "w01.mdl", mdl::Reason::animations_outside_file, "its 2 animation arrays"},
        {"blend_count 5 reads two animations", [](model_writer::Model& m) { m.sequences[1].blend_count = 5; }, nullptr,
         "w01.mdl", mdl::Reason::animations_outside_file, "its 2 animation arrays"},
        {"more frames than the group stream holds", [](model_writer::Model& m) { m.sequences[1].frame_count = 5; },
         nullptr, "w01.mdl", mdl::Reason::stream_past_end,
         "sequence 1 'walk', animation 0, bone 1, channel 0: the value stream at offset 52 runs past the end of its "
         "group file of 60 bytes at frame 3 of 5"},
        {"group stream cut short", nullptr, [](model_writer::Files& b) { b.groups[1].resize(58); }, "w01.mdl",
         mdl::Reason::stream_past_end, "at frame 1 of 3"},
        {"main stream cut short", nullptr, [](model_writer::Files& b) { b.main.resize(b.main.size() - 2); }, "w.mdl",
         mdl::Reason::stream_past_end, "sequence 0 'idle', animation 0, bone 0, channel 3: the value stream"},
        {"channel offset past the end", nullptr,
         [](model_writer::Files& b) {
             mdl::store<std::uint16_t>(b.main.data() + anim_start(b.main, 0) + 12 + 4, 0xFFFF);
         },
         "w.mdl", mdl::Reason::stream_past_end,
         "sequence 0 'idle', animation 0, bone 1, channel 2: the value stream at offset"},
        // Runs of total 0 step without covering a frame; here they lead off the file.
        {"zero-total runs to the end",
         [](model_writer::Model& m) {
             m.sequences[1].anims[0].bones[1][0] = model_writer::runs({{1, 1, {4}}, {0, 0, {}}, {0, 0, {}}});
         },
         nullptr, "w01.mdl", mdl::Reason::stream_past_end, "at frame 1 of 3"},
    });
}

// Every reason's sentence, word for word as the viewer prints it, with a
// place of each kind. The damaged-file tables above show which files give
// which reason; this one fixes the wording of each template.
TEST(ValidationReasons, EachTemplateReadsAsPrinted) {
    using mdl::Reason;
    using Kind = mdl::FaultPlace::Kind;
    const auto fault = [](Reason r, Kind kind, std::initializer_list<std::int64_t> where, const char* field,
                          std::initializer_list<std::int64_t> values, const char* other = "") {
        mdl::Fault f;
        f.reason = r;
        f.place.kind = kind;
        std::copy(where.begin(), where.end(), f.place.index);
        f.field = field;
        f.other = other;
        std::copy(values.begin(), values.end(), f.value);
        return f;
    };
    static const char walk[] = "walk";
    const auto in_sequence = [](mdl::Fault f) {
        f.place.name = walk;
        f.place.name_size = 4;
        return f;
    };
    const struct {
        mdl::Fault fault;
        const char* message;
    } cases[] = {
        {fault(Reason::short_read, Kind::file, {}, "", {100, 624}), "read 100 of its 624 bytes"},
        {fault(Reason::changed_while_read, Kind::file, {}, "", {10}), "it kept changing while it was read (10 reads)"},
        {fault(Reason::header_too_small, Kind::file, {}, "", {200, 212}),
         "the file is 200 bytes long, too small for the 212-byte header"},
        {fault(Reason::negative, Kind::mesh, {0, 2, 1}, "normal_count", {-1}),
         "body part 0, submodel 2, mesh 1: normal_count -1 is negative"},
        {fault(Reason::count_out_of_range, Kind::controller, {3}, "channel", {5, 4}),
         "controller 3: channel 5 is not 0 to 4"},
        {fault(Reason::not_above_zero, Kind::body_part, {1}, "body_divisor", {0}),
         "body part 1: body_divisor 0 is not above 0"},
        {fault(Reason::array_outside_file, Kind::submodel, {0, 1}, "the vertices", {4, 12, 580, 600}),
         "body part 0, submodel 1: the vertices (4 x 12 bytes at offset 580) does not lie inside the file of 600 "
         "bytes"},
        {fault(Reason::pixels_outside_file, Kind::texture, {1}, "", {784, 900, 1000}),
         "texture 1: pixels and palette (784 bytes at offset 900) do not lie inside the file of 1000 bytes"},
        {fault(Reason::no_sequences, Kind::file, {}, "", {0}), "a model with no sequences (sequence_count 0)"},
        {in_sequence(fault(Reason::fps_not_finite, Kind::sequence, {1}, "", {})),
         "sequence 1 'walk': fps is not a finite number"},
        {fault(Reason::parent_not_earlier, Kind::bone, {2}, "parent", {5}),
         "bone 2: parent 5 is not -1 or an earlier bone"},
        {fault(Reason::controller_slot_invalid, Kind::bone, {2}, "controller_slot", {4, 1, 1}),
         "bone 2: controller_slot of channel 4 is 1, not -1 or a controller index below controller_count 1"},
        {fault(Reason::index_not_below, Kind::skin_entry, {1, 0}, "texture", {5, 2}, "texture_count"),
         "skin family 1, slot 0: texture 5 is not below texture_count 2"},
        {fault(Reason::bone_index_not_below, Kind::submodel, {0, 0}, "normal", {2, 200, 3}),
         "body part 0, submodel 0: normal 2 has bone 200, not below bone_count 3"},
        {fault(Reason::too_many_normals, Kind::submodel, {0, 0}, "", {2048}),
         "body part 0, submodel 0: the normal_count of its meshes add up to more than 2048"},
        {fault(Reason::commands_past_end, Kind::mesh, {0, 0, 0}, "", {-8, 600}),
         "body part 0, submodel 0, mesh 0: the command stream at offset -8 runs past the end of the file of 600 "
         "bytes before its closing 0"},
        {fault(Reason::command_index_negative, Kind::mesh, {0, 0, 0}, "normal", {-7}),
         "body part 0, submodel 0, mesh 0: normal index -7 in the command stream is negative"},
        {fault(Reason::command_index_not_below, Kind::mesh, {0, 0, 0}, "vertex", {4, 4}),
         "body part 0, submodel 0, mesh 0: vertex index 4 in the command stream is not below its vertex count 4"},
        {fault(Reason::no_skins_for_meshes, Kind::file, {}, "skin_slot_count", {}),
         "skin_slot_count is 0, but the model has meshes to skin"},
        {fault(Reason::skin_texture_size, Kind::skin_entry, {0, 0}, "height", {0, -2}),
         "skin family 0, slot 0: texture 0 has height -2, not above 0"},
        {in_sequence(fault(Reason::animations_outside_file, Kind::sequence, {1}, "", {4, 3, 16, 60}, "its group file")),
         "sequence 1 'walk': its 4 animation arrays of 3 bones at offset 16 do not lie inside its group file of 60 "
         "bytes"},
        {in_sequence(fault(Reason::stream_past_end, Kind::channel, {1, 0, 1, 0}, "", {52, 60, 3, 5}, "the main file")),
         "sequence 1 'walk', animation 0, bone 1, channel 0: the value stream at offset 52 runs past the end of the "
         "main file of 60 bytes at frame 3 of 5"},
    };
    std::vector<bool> seen(mdl::kReasonCount, false);
    for (const auto& c : cases) {
        EXPECT_EQ(mdl::describe(c.fault), c.message);
        seen[std::size_t(c.fault.reason)] = true;
    }
    for (int r = 1; r < mdl::kReasonCount; ++r) EXPECT_TRUE(seen[std::size_t(r)]) << "reason " << r << " has no case";
    EXPECT_STREQ(mdl::reason_template(Reason::none), "");
}

// The highest frame a stream at the start of a file can be decoded at, when
// the file ends with the stream (less `cut` bytes).
TEST(StreamReach, StreamsEndingWithTheirFile) {
    struct Case {
        const char* name;
        model_writer::Stream stream;
        std::size_t cut;
        std::int64_t reach;
    } cases[] = {
        {"one run of four frames", model_writer::runs({{2, 4, {10, 20}}}), 0, 3},
        {"its last value cut", model_writer::runs({{2, 4, {10, 20}}}), 2, -1},
        {"one frame, successor in the padding", model_writer::runs({{1, 1, {9}}}), 0, 0},
        {"a header alone", model_writer::runs({{1, 1, {9}}}), 2, -1},
        {"empty run, then three frames", model_writer::runs({{0, 0, {}}, {1, 3, {5}}}), 0, 2},
        {"only empty runs", model_writer::runs({{0, 0, {}}, {0, 0, {}}}), 0, -1},
        {"no values: frames read the header", model_writer::runs({{0, 3, {}}}), 0, 2},
        {"two runs", model_writer::runs({{1, 2, {7}}, {1, 2, {8}}}), 0, 3},
        {"more values than frames, cut", model_writer::runs({{3, 1, {1, 2, 3}}}), 2, 0},
        {"frame 1 needs value 2", model_writer::runs({{5, 2, {1, 2, 3, 4, 5}}}), 6, 0},
        {"frame 1 has value 2", model_writer::runs({{5, 3, {1, 2, 3, 4, 5}}}), 4, 1},
        {"nothing at all", {}, 0, -1},
    };
    for (const Case& c : cases) {
        Bytes bytes(c.stream.size() * 2);
        for (std::size_t i = 0; i < c.stream.size(); ++i) put_i16(bytes, 2 * i, c.stream[i]);
        bytes.resize(bytes.size() - c.cut);
        mdl::FileBuffer file = mdl::make_file_buffer(bytes.data(), bytes.size());
        mdl::StreamWalker walker(file);
        EXPECT_EQ(walker.reach(0), c.reach) << c.name;
        EXPECT_EQ(walker.reach(0), c.reach) << c.name << ", remembered";
    }
    // A walk that meets a run already known adds to what is known.
    Bytes bytes(12);
    for (int i = 0; i < 6; ++i) put_i16(bytes, 2 * i, model_writer::runs({{1, 2, {7}}, {1, 2, {8}}, {1, 2, {9}}})[i]);
    mdl::FileBuffer file = mdl::make_file_buffer(bytes.data(), bytes.size());
    mdl::StreamWalker walker(file);
    EXPECT_EQ(walker.reach(8), 1);
    EXPECT_EQ(walker.reach(4), 3);
    EXPECT_EQ(walker.reach(0), 5);
}

// A walker told the highest last frame that will be asked about may stop
// early and remember what it learnt on the way: below that frame it answers
// exactly, from it up with at least it, whatever earlier walks left behind
// and in whatever order the starts come. The stream crosses several
// checkpoint blocks, holds runs of total 0 and is cut short by the file.
TEST(StreamReach, CappedWalksAnswerExactlyBelowTheCap) {
    std::vector<model_writer::Run> list;
    for (int i = 0; i < 400; ++i) list.push_back({1, std::uint8_t(i % 7 == 3 ? 0 : 1 + i % 3), {std::int16_t(i)}});
    const model_writer::Stream stream = model_writer::runs(list);
    Bytes bytes(stream.size() * 2);
    for (std::size_t i = 0; i < stream.size(); ++i) put_i16(bytes, 2 * i, stream[i]);
    bytes.resize(bytes.size() - 2);  // the last run's value
    const mdl::FileBuffer file = mdl::make_file_buffer(bytes.data(), bytes.size());
    std::vector<std::int64_t> ascending;  // every run header: 4 bytes each
    for (std::int64_t p = 0; p < std::int64_t(bytes.size()); p += 4) ascending.push_back(p);
    std::vector<std::int64_t> descending(ascending.rbegin(), ascending.rend());
    std::vector<std::int64_t> strided;
    for (std::size_t s = 0; s < 5; ++s)
        for (std::size_t i = s; i < ascending.size(); i += 5) strided.push_back(ascending[i]);

    mdl::StreamWalker full(file);
    for (const std::int64_t cap : {0, 1, 2, 9, 60, 700}) {
        for (const auto* order : {&ascending, &descending, &strided}) {
            mdl::StreamWalker capped(file, nullptr, nullptr, cap);
            for (const std::int64_t p : *order) {
                const std::int64_t exact = full.reach(p), got = capped.reach(p);
                if (exact < cap) {
                    EXPECT_EQ(got, exact) << "start " << p << ", cap " << cap;
                } else {
                    EXPECT_GE(got, cap) << "start " << p << ", cap " << cap;
                }
            }
        }
    }
    EXPECT_EQ(full.reach(0), 683) << "684 frames before the cut run, counted from 0";
}

// The animation checks of built files, counting the run headers they step.
mdl::AnimFault check_animations(const model_writer::Files& built, mdl::ValidationWork& work) {
    const mdl::FileBuffer main = mdl::make_file_buffer(built.main.data(), built.main.size());
    mdl::FileBuffer groups[mdl::kMaxGroups];
    for (std::size_t g = 1; g < built.groups.size(); ++g) {
        groups[g] = mdl::make_file_buffer(built.groups[g].data(), built.groups[g].size());
    }
    return mdl::check_animations(main, groups, &work);
}

// Bytes of the main and group files together.
std::size_t total_size(const model_writer::Files& built) {
    std::size_t size = built.main.size();
    for (const auto& g : built.groups) size += g.size();
    return size;
}

// Many bones whose channels share one long stream of 3000 runs of 255
// frames: each run is stepped a bounded number of times, whether the frame
// count is one every stream reaches (every channel is checked) or far past
// it (the first is refused).
TEST(Validation, WorkFollowsFileSizeNotFrameCount) {
    struct Case {
        std::int32_t frame_count;
        const char* reason;  // expected part of the reason, or null when sound
    } cases[] = {
        {765000, nullptr},
        {765001, "at frame 765000 of 765001"},
        {std::numeric_limits<std::int32_t>::max(), "at frame 765000 of 2147483647"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.frame_count);
        model_writer::Model m = base_model();
        m.sequences[1].frame_count = c.frame_count;
        m.bones.resize(128, m.bones[1]);
        m.sequences[0].anims[0].bones.resize(128);
        m.sequences[1].anims[0].bones.resize(128);
        std::vector<model_writer::Run> runs(3000, model_writer::Run{1, 255, {7}});
        for (auto& b : m.sequences[1].anims[0].bones) b[0] = b[1] = b[2] = model_writer::runs(runs);
        const model_writer::Files built = model_writer::build(m);
        mdl::LoadError err = load_files(built);
        if (c.reason) {
            EXPECT_THAT(err.reason, testing::HasSubstr(c.reason));
        } else {
            EXPECT_FALSE(err) << err.message();
        }

        mdl::ValidationWork work;
        const mdl::AnimFault fault = check_animations(built, work);
        EXPECT_EQ(fault.fault.reason, c.reason ? mdl::Reason::stream_past_end : mdl::Reason::none);
        // The 3000 runs are stepped at least once; a run takes at least 2
        // bytes, so stepping each a few times stays below the size of the
        // files. A walk per channel (384 x 3000 runs) or per frame goes far
        // past it.
        EXPECT_GE(work.runs, 3000);
        EXPECT_LT(work.runs, std::int64_t(total_size(built) / 2)) << "of files of " << total_size(built) << " bytes";
    }
}

// Body parts that share one submodel array, whose submodel has a long mesh
// array: the shared records are checked once, not once per part.
TEST(Validation, SharedArraysAreCheckedOnce) {
    model_writer::Model m = base_model();
    m.body_parts.resize(20000, m.body_parts[0]);
    sub(m).meshes.resize(5000, model_writer::Mesh{1, 0, {0}});
    model_writer::Files built = model_writer::build(m);
    const std::size_t parts = std::size_t(get_i32(built.main, 208));
    const std::int32_t shared = get_i32(built.main, parts + 72);
    for (std::size_t p = 1; p < 20000; ++p) put_i32(built.main, parts + 76 * p + 72, shared);
    mdl::LoadError err = load_files(built);
    EXPECT_FALSE(err) << err.message();

    const mdl::FileBuffer file = mdl::make_file_buffer(built.main.data(), built.main.size());
    mdl::ValidationWork work;
    EXPECT_FALSE(mdl::check_main_file(file, &work));
    EXPECT_FALSE(mdl::check_skin_refs(file, file, &work));
    // 20000 parts and 5000 meshes are each visited a few times at most; a
    // walk of the shared meshes for every part visits 10^8.
    EXPECT_GE(work.records, 20000 + 5000);
    EXPECT_LT(work.records, std::int64_t(file.size / 5)) << "of a file of " << file.size << " bytes";
}

// Body parts whose submodel arrays overlap without being equal, over
// submodels whose mesh arrays overlap without being equal: part p names
// submodels p .. p + 299 of one array, submodel s meshes s .. s + 599 of one
// mesh array. Each distinct record is looked at a bounded number of times;
// walking every array in full took time quadratic in the file (a 1 MiB file
// took 9 s).
TEST(Validation, OverlappingArraysTakeWorkLinearInTheFile) {
    const model_writer::Files built = faults::overlapping_arrays(300, 300, 600);
    mdl::LoadError err = load_files(built);
    ASSERT_FALSE(err) << err.message();
    const mdl::FileBuffer file = mdl::make_file_buffer(built.main.data(), built.main.size());
    mdl::ValidationWork work;
    EXPECT_FALSE(mdl::check_main_file(file, &work));
    EXPECT_FALSE(mdl::check_skin_refs(file, file, &work));
    // A record is at least 20 bytes; each is visited a few times at most.
    EXPECT_LT(work.records, std::int64_t(file.size / 5)) << "of a file of " << file.size << " bytes";

    // A fault deep in the overlap is still reported at the first submodel and
    // mesh that names it.
    model_writer::Files broken = built;
    const std::size_t meshes = std::size_t(get_i32(broken.main, submodel_at(broken.main) + 76));
    put_i32(broken.main, meshes + 20 * 450 + 12, -1);
    err = load_files(broken);
    EXPECT_EQ(err.id, mdl::Reason::negative);
    EXPECT_EQ(err.reason, "body part 0, submodel 0, mesh 450: normal_count -1 is negative");
    broken = built;
    put_i32(broken.main, meshes + 20 * 700 + 8, 3);
    err = load_files(broken);
    EXPECT_EQ(err.reason, "body part 0, submodel 101, mesh 599: skin_ref 3 is not below skin_slot_count 1");
    broken = built;
    put_i32(broken.main, meshes + 20 * 700 + 4, std::int32_t(broken.main.size()));
    err = load_files(broken);
    EXPECT_THAT(err.reason, testing::StartsWith("body part 0, submodel 101, mesh 599: the command stream at offset"));
}

// Command summaries (index extremes and triangles) against a walk of each
// stream on its own, over buffers of short and long strips (long ones take
// the block tables, and reach further ahead than the first ring of pending
// entries holds), fans, closing zeros, indices either side of 0 and streams
// running off the end, from every byte of the buffer, odd ones too.
TEST(CommandSummaries, EqualAWalkOfEachStream) {
    const auto walk = [](const Bytes& b, std::int64_t p) {
        mdl::CommandSummary s;
        const std::int64_t size = std::int64_t(b.size());
        for (;;) {
            if (p < 0 || p + 2 > size) {
                s.ends = false;
                return s;
            }
            const std::int64_t n = std::int16_t(b[std::size_t(p)] | b[std::size_t(p) + 1] << 8);
            if (n == 0) return s;
            const std::int64_t end = p + 2 + 8 * std::abs(n);
            if (end > size) {
                s.ends = false;
                return s;
            }
            if (std::abs(n) >= 3) s.triangles += std::abs(n) - 2;
            for (std::int64_t g = p + 2; g < end; g += 8) {
                const std::int32_t v = std::int16_t(b[std::size_t(g)] | b[std::size_t(g) + 1] << 8);
                const std::int32_t nm = std::int16_t(b[std::size_t(g) + 2] | b[std::size_t(g) + 3] << 8);
                s.min_vertex = std::min(s.min_vertex, v), s.max_vertex = std::max(s.max_vertex, v);
                s.min_normal = std::min(s.min_normal, nm), s.max_normal = std::max(s.max_normal, nm);
            }
            p = end;
        }
    };
    std::uint32_t state = 12345;
    const auto next = [&](std::uint32_t below) {
        state = state * 1664525u + 1013904223u;
        return (state >> 8) % below;
    };
    for (int round = 0; round < 6; ++round) {
        Bytes b(std::size_t(3000 + 1500 * round));
        for (std::size_t i = 0; i + 1 < b.size(); i += 2) {
            const std::uint32_t kind = next(16);
            // Kinds 1 to 3: a long strip or fan, or an index; in the later
            // rounds strips of up to 600 groups.
            const std::int32_t v = kind == 0  ? 0
                                   : kind < 4 ? std::int32_t(next(round < 3 ? 200 : 1200)) - (round < 3 ? 100 : 600)
                                   : kind < 6 ? -std::int32_t(next(8))
                                              : std::int32_t(next(2048)) - (kind == 6 ? 3000 : 0);
            put_i16(b, i, std::int16_t(v));
        }
        const mdl::FileBuffer file = mdl::make_file_buffer(b.data(), b.size());
        std::vector<std::int64_t> starts;
        for (std::int64_t p = -3; p < std::int64_t(b.size()) + 3; ++p) starts.push_back(p);
        std::reverse(starts.begin() + round, starts.end());  // any order, and repeats
        starts.push_back(starts[0]);
        const std::vector<mdl::CommandSummary> got = mdl::summarize_commands(file, starts);
        ASSERT_EQ(got.size(), starts.size());
        for (std::size_t i = 0; i < starts.size(); ++i) {
            const mdl::CommandSummary want = walk(b, starts[i]);
            ASSERT_EQ(got[i].ends, want.ends) << "round " << round << ", start " << starts[i];
            if (!want.ends) continue;  // what a stream that runs off holds matters to nobody
            EXPECT_EQ(got[i].min_vertex, want.min_vertex) << "round " << round << ", start " << starts[i];
            EXPECT_EQ(got[i].max_vertex, want.max_vertex) << "round " << round << ", start " << starts[i];
            EXPECT_EQ(got[i].min_normal, want.min_normal) << "round " << round << ", start " << starts[i];
            EXPECT_EQ(got[i].max_normal, want.max_normal) << "round " << round << ", start " << starts[i];
            EXPECT_EQ(got[i].triangles, want.triangles) << "round " << round << ", start " << starts[i];
        }
    }
}

// One long command stream whose every entry is 2047, a strip of 2047 vertex
// groups, read from 8189 neighbouring starts: each start walks a chain of
// strips of its own over the same bytes, and no two chains meet. Reading
// each strip group by group, chain after chain, took time of the number of
// starts times the stream (a 1 MB file took 1.7 s, a 10 MB one 20 s).
TEST(Validation, CommandStreamsThatNeverMeetTakeWorkLinearInTheFile) {
    constexpr int kStride = 1 + 2047 * 4;  // entries from one count to the next
    model_writer::Files built = faults::command_chains(2047, 3);
    const std::int32_t first = get_i32(built.main, mesh_at(built.main) + 4);
    mdl::LoadError err = load_files(built);
    ASSERT_FALSE(err) << err.message();
    const mdl::FileBuffer file = mdl::make_file_buffer(built.main.data(), built.main.size());
    mdl::ValidationWork work;
    EXPECT_FALSE(mdl::check_main_file(file, &work));
    // Group by group, chain by chain, it was about 170 reads a byte.
    EXPECT_LT(work.command_reads, std::int64_t(16 * file.size)) << "of a file of " << file.size << " bytes";

    // A vertex past the submodel's in the third strip of mesh 0's chain is
    // found there (other chains read the entry as a count, s, t or normal).
    put_i16(built.main, std::size_t(first) + 2 * (2 * kStride + 1 + 4 * 100), 2048);
    err = load_files(built);
    EXPECT_EQ(err.reason,
              "body part 0, submodel 0, mesh 0: vertex index 2048 in the command stream is not below "
              "its vertex count 2048");
}

// A model at every capacity, with the reads that land exactly at a file's
// end, is accepted.
TEST(Validation, ModelAtTheLimitsIsAccepted) {
    // The last stream of group 31 is a single one-frame run at the file's
    // end: its successor value is read just past the end, from the padding.
    model_writer::Model m = catalogue::limits();
    // A position channel of group 30 holds one full run as well.
    m.sequences[30].anims[0].bones[127][3] = model_writer::runs({{6, 6, {1, 2, 3, 4, 5, 6}}});

    model_writer::Files built = model_writer::build(m);
    ASSERT_EQ(built.groups.size(), 32u);
    fixture::serve(built, "w.mdl");
    ModelInstance mi;
    mdl::LoadError err = mi.load_with("w.mdl", fixture::memory_reader, nullptr);
    ASSERT_FALSE(err) << err.message();
    EXPECT_EQ(mi.main_header().bone_count(), 128);
    EXPECT_EQ(mi.main_header().group_count(), 32);
    EXPECT_EQ(fixture::reads.size(), 32u) << "the main file and 31 group files";

    // One value fewer at the end of group 31 is refused: only the successor
    // may fall past the end, nothing of the run itself.
    built.groups[31].resize(built.groups[31].size() - 2);
    err = load_files(built);
    EXPECT_EQ(err.path, "w31.mdl");
    EXPECT_THAT(err.reason, testing::HasSubstr("at frame 0 of 1"));
}

}  // namespace
