// penwick-info as a user runs it: the report of the sample, its JSON form,
// the pose numbers against the pose engine, and models of every shape the
// other tests build.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <numbers>
#include <sstream>
#include <string_view>

#include "model/model_loader.h"
#include "pose/model_instance.h"
#include "pose/pose.h"
#include "render/view.h"
#include "tests/model/fixture_files.h"
#include "tests/render/render_fixture.h"
#include "tests/support/figure_model.h"
#include "tests/support/gl_context.h"
#include "tests/support/png_image.h"
#include "tests/support/temp_dir.h"
#include "tests/tools/tool_run.h"
#include "tools/capture/frame_capture.h"
#include "tools/common/viewer_setup.h"
#include "tools/sample/sample_rig.h"

namespace {

using toolrun::run;

// The number after `label` at the start of a line of `text`, or -1.
int count_after(const std::string& text, const std::string& label) {
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        // rfind with position 0 can match only at the start of the line, so an indented or
        // mid-line label does not count, and the first line that matches wins. atoi stops where
        // the number ends, so text after it does no harm; a label with no number behind it gives
        // 0, which stays apart from the -1 of a label not found.
        if (line.rfind(label, 0) == 0) return std::atoi(line.c_str() + label.size());
    }
    return -1;
}

// The "transform N" lines: twelve numbers each, bone by bone.
std::vector<std::vector<float>> transforms(const std::string& text) {
    std::vector<std::vector<float>> out;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        if (line.rfind("transform ", 0) != 0) continue;
        // 10 is the length of "transform ", so the stream starts at the bone's index.
        std::istringstream fields(line.substr(10));
        std::size_t index = 0;
        fields >> index;
        // The lines must count up from 0 without a gap: callers use a row's place in the result as
        // its bone number.
        EXPECT_EQ(index, out.size());
        std::vector<float> row;
        float v = 0;
        while (fields >> v) row.push_back(v);
        // Reading floats stops at the first word that is not a number, so stray text in a line
        // shows up here as a short row. The row is kept all the same, so the rows after it still
        // line up with their bones.
        EXPECT_EQ(row.size(), 12u) << line;
        out.push_back(row);
    }
    return out;
}

std::string json_of(const std::vector<std::string>& args) {
    toolrun::Result r = run(args);
    // EXPECT and not ASSERT, because a fatal assertion can only be used in a function returning
    // void. After a failed run the output still goes back to the caller, whose JSON parse then
    // judges it.
    EXPECT_EQ(r.status, 0) << r.err;
    return r.out;
}

// Parses the JSON and checks the array lengths; with `text` (the report of
// the same --pose run as text), the JSON pose must hold the same numbers.
void check_json(const std::string& json, int bones, int sequences, int parts, int textures, bool posed,
                const std::string& text = "") {
    // With exceptions turned off, malformed text gives a discarded value instead of a throw. It
    // has to be checked before anything is looked up in it. The ASSERTs here leave this function
    // only; the calling test goes on.
    const nlohmann::json d = nlohmann::json::parse(json, nullptr, false);
    ASSERT_FALSE(d.is_discarded()) << json;
    EXPECT_EQ(d["bones"].size(), std::size_t(bones));
    EXPECT_EQ(d["sequences"].size(), std::size_t(sequences));
    EXPECT_EQ(d["body_parts"].size(), std::size_t(parts));
    EXPECT_EQ(d["textures"].size(), std::size_t(textures));
    // One slot for each channel a bone has, in the order x, y, z, rx, ry, rz; a slot without a
    // controller still takes its place in the array.
    for (const auto& b : d["bones"]) EXPECT_EQ(b["controller_slots"].size(), 6u);
    if (!posed) {
        EXPECT_FALSE(d.contains("pose"));
        return;
    }
    const nlohmann::json& t = d["pose"]["transforms"];
    ASSERT_EQ(t.size(), std::size_t(bones));
    // The JSON nests each transform as 3 rows of 4, while a text line is flat. Appending row after
    // row gives the same order of twelve, so entry 7 is row 1, column 3 in both.
    std::vector<std::vector<float>> flat;
    for (const auto& m : t) {
        ASSERT_EQ(m.size(), 3u);
        std::vector<float> row;
        for (const auto& r : m) {
            ASSERT_EQ(r.size(), 4u);
            for (const auto& v : r) row.push_back(v.get<float>());
        }
        flat.push_back(row);
    }
    if (!text.empty()) {
        // The floats are compared exactly, so both forms must print enough digits to give back the
        // same float; rounding for looks in either one would fail here.
        EXPECT_EQ(flat, transforms(text)) << "JSON and text poses differ";
    }
}

// Loads the file in the test's own process, to have the expected counts and poses to hold the
// tool's output against. The null stands where the Shot test passes its texture uploader: the
// tests that use this helper make no GL context current. A failed load is recorded, and the
// instance is returned even so.
std::unique_ptr<ModelInstance> load(const std::string& path) {
    auto m = std::make_unique<ModelInstance>();
    mdl::LoadError err = m->load_with(path, mdl::read_disk_file, nullptr);
    EXPECT_FALSE(err) << err.message();
    return m;
}

TEST(Info, ReportsTheSampleFilesAndCounts) {
    const std::string& path = toolrun::sample_path();
    auto m = load(path);
    toolrun::Result r = run({toolrun::kInfo, path});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    // The three are the main file, the texture companion and the file of sequence group 1; the
    // next checks look for the two companions by name.
    EXPECT_EQ(count_after(r.out, "files: "), 3);
    EXPECT_NE(r.out.find("textures " + mdl::texture_file_name(path) + " ("), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("group 1  " + mdl::group_file_name(path, 1) + " ("), std::string::npos) << r.out;
    EXPECT_EQ(count_after(r.out, "bones: "), m->main_header().bone_count());
    EXPECT_EQ(count_after(r.out, "controllers: "), m->main_header().controller_count());
    EXPECT_EQ(count_after(r.out, "sequences: "), m->sequence_total());
    EXPECT_EQ(count_after(r.out, "body parts: "), m->main_header().body_part_count());
    EXPECT_EQ(count_after(r.out, "textures: "), m->texture_header().texture_count());
    EXPECT_NE(r.out.find("(bodies 4)"), std::string::npos);
    // A sequence's length counts the steps between frames, not the frames: 31 frames at 15 fps are
    // 30 / 15 = 2 seconds, and the 61 frames of "scan" are 60 / 15 = 4 seconds.
    EXPECT_NE(r.out.find("\"aim\"  fps 15  frames 31  length 2000 ms  blends 4  group 0"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("\"scan\"  fps 15  frames 61  length 4000 ms  blends 1  group 1"), std::string::npos);
    EXPECT_NE(r.out.find("flags chrome"), std::string::npos);
    EXPECT_NE(r.out.find("flags flat"), std::string::npos);
    // The newline in the pattern ties the match to the start of a line. It is stepped over with
    // head + 1 below; otherwise the search for the line's end would find that same newline and the
    // cut would be empty.
    const std::size_t head = r.out.find("\n   4 \"head\" ");
    ASSERT_NE(head, std::string::npos) << r.out;
    const std::string line = r.out.substr(head + 1, r.out.find('\n', head + 1) - head - 1);
    EXPECT_NE(line.find("  parent  3  animated rx ry rz "), std::string::npos) << line;
    // Checking the end of the line, not just a part of it, also proves that no further controller
    // is listed after rz.
    EXPECT_TRUE(line.ends_with(" controllers rz:0")) << line;
    // Bodies, submodels and textures by the names their records hold.
    EXPECT_NE(r.out.find("\n  3 \"head\"  submodels 2  divisor 1\n    0 \"dome\"  vertices "), std::string::npos);
    EXPECT_NE(r.out.find("\n    1 \"radar\"  vertices "), std::string::npos);
    EXPECT_NE(r.out.find("\n  2 \"chrome\"  64x64  uploaded 64x64  flags chrome\n"), std::string::npos);
    EXPECT_EQ(r.out.find("transform "), std::string::npos) << "no pose without --pose";
}

TEST(Info, JsonParsesAndAgreesWithTheText) {
    const std::string& path = toolrun::sample_path();
    auto m = load(path);
    const int bones = m->main_header().bone_count(), sequences = m->sequence_total();
    const int parts = m->main_header().body_part_count(), textures = m->texture_header().texture_count();
    check_json(json_of({toolrun::kInfo, path, "--json"}), bones, sequences, parts, textures, false);
    toolrun::Result text = run({toolrun::kInfo, path, "--pose", "aim", "7.5"});
    ASSERT_EQ(text.status, 0) << text.err;
    // The options come in another order than in the text run, with the path last, so this also
    // checks that the tool takes them in either order. The text report goes along for the number
    // by number comparison.
    check_json(json_of({toolrun::kInfo, "--json", "--pose", "aim", "7.5", path}), bones, sequences, parts, textures,
               true, text.out);
}

// The numbers must be those the viewer would draw: start settings, the
// blend axes at the value 0, the frame wrapped as playback wraps it.
TEST(Info, PoseNumbersAreTheEnginesAtTheWrappedFrame) {
    const std::string& path = toolrun::sample_path();
    // The sample's sequences: 0 idle (49 frames), 1 walk (33), 2 aim (31,
    // four blended), 3 scan (61, in group file 1), 4 wave (41).
    const struct {
        // Either the sequence's name or its index in decimal: "walk" and "1" must lead to the same
        // pose.
        const char* sequence;
        int index;
        const char* frame;
        // The frame after wrapping, which takes the remainder by frames - 1 because the last frame
        // closes the cycle on the first. For idle, 48 mod 48 is 0; for walk, 100.25 mod 32 is
        // 100.25 - 96 = 4.25.
        float evaluated;
    } cases[] = {
        {"walk", 1, "3", 3.0f},  {"1", 1, "3", 3.0f},          {"aim", 2, "7.5", 7.5f}, {"scan", 3, "20.25", 20.25f},
        {"idle", 0, "48", 0.0f}, {"walk", 1, "100.25", 4.25f}, {"wave", 4, "0", 0.0f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.sequence) + " at " + c.frame);
        toolrun::Result r = run({toolrun::kInfo, path, "--pose", c.sequence, c.frame});
        ASSERT_EQ(r.status, 0) << r.err;
        std::vector<std::vector<float>> got = transforms(r.out);

        auto m = load(path);
        m->apply_start_settings();
        m->select_sequence(c.index);
        m->set_blend(0, 0.0);
        m->set_blend(1, 0.0);
        // Set to the frame already wrapped by hand, so the engine's pose does not depend on the
        // tool's wrapping and an error there shows as a difference. compute_pose() has to follow,
        // as the transforms read below are its result.
        m->frame = c.evaluated;
        m->compute_pose();
        ASSERT_EQ(got.size(), std::size_t(m->main_header().bone_count()));
        for (std::size_t b = 0; b < got.size(); ++b) {
            // k / 4 is the row and k % 4 the column. Equality is exact: the report must print its
            // floats so that they read back unchanged.
            for (int k = 0; k < 12; ++k) EXPECT_EQ(got[b][k], m->pose.bone_transform[b][k / 4][k % 4]) << "bone " << b;
        }
        // Checks that do not go through the engine: the stand never moves,
        // and the walk's forward travel is taken out by its motion flag.
        EXPECT_EQ(got[sample::BONE_BASE], (std::vector<float>{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0}));
        if (c.index == 1) {
            // Entry 3 is row 0, column 3, the x translation.
            EXPECT_EQ(got[sample::BONE_PELVIS][3], 0.0f);
        }
    }
}

// A pose worked out by hand, without the engine: a root turned a quarter
// turn about z whose x moves 0.25 a value along the stream 0, 4, 8, and a
// child 10 units along the root's x. At frame 1.5 the root's x is
// 1 + 6 * 0.25; the child sits 10 units along the turned axis, which is y.
TEST(Info, PoseOfAKnownMotionIsTheOneWorkedOutByHand) {
    model_writer::Model m = fixture::minimal_model();
    // Six values for each bone: position x, y, z, then the turns about x, y and z in radians. The
    // scale below has the same order, and a stream's value times its channel's scale is added to
    // the base.
    m.bones[0].base = {1, 2, 3, 0, 0, float(std::numbers::pi / 2)};
    m.bones[0].scale = {0.25f, 0, 0, 0, 0, 0};
    model_writer::Bone child;
    child.name = "child";
    child.parent = 0;
    child.base = {10, 0, 0, 0, 0, 0};
    m.bones.push_back(child);
    // Three frames span 0 to 2, so frame 1.5 is used as it is, without wrapping.
    m.sequences[0].frame_count = 3;
    // An animation holds one entry for each bone, so it must grow with the child added above. The
    // child's entry gets no streams, which leaves it at its base position.
    m.sequences[0].anims[0].bones.resize(2);
    // Bone 0, channel 0, which is x. Frame 1.5 lies halfway between the values 4 and 8, which
    // gives 6 and so x = 1 + 6 * 0.25 = 2.5.
    m.sequences[0].anims[0].bones[0][0] = model_writer::compress({0, 4, 8});
    m.separate_textures = true;
    const std::string path = testfs::temp_path("hand_pose.mdl");
    model_writer::write(m, path);
    toolrun::Result r = run({toolrun::kInfo, path, "--pose", "0", "1.5"});
    ASSERT_EQ(r.status, 0) << r.err << r.out;
    const std::vector<std::vector<float>> got = transforms(r.out);
    ASSERT_EQ(got.size(), 2u) << r.out;
    // Rows of [rotation | translation]; the quarter turn takes x to y.
    const std::vector<std::vector<float>> want = {{0, -1, 0, 2.5f, 1, 0, 0, 2, 0, 0, 1, 3},
                                                  {0, -1, 0, 2.5f, 1, 0, 0, 12, 0, 0, 1, 3}};
    for (std::size_t b = 0; b < 2; ++b) {
        // A tolerance is needed here, unlike in the comparison with the engine: pi / 2 is rounded
        // to a float, so its cosine is close to 0 but not exactly 0.
        for (std::size_t k = 0; k < 12; ++k) EXPECT_NEAR(got[b][k], want[b][k], 1e-5) << "bone " << b << ", entry " << k;
    }
}

struct Fixture {
    const char* name;
    model_writer::Model model;
};

// Changes a copy and returns it, so that a fixture can be written as one expression inside
// push_back. The parameter is a plain function pointer, which a lambda converts to only if it
// captures nothing.
model_writer::Model with(model_writer::Model m, void (*change)(model_writer::Model&)) {
    change(m);
    return m;
}

// Models of the shapes the rest of the suite builds, and a few more corners.
std::vector<Fixture> fixtures() {
    std::vector<Fixture> f;
    f.push_back({"minimal", fixture::minimal_model()});
    f.push_back({"triangle", with(fixture::minimal_model(), [](model_writer::Model& m) {
                     m.body_parts.push_back(fixture::triangle_part());
                     m.textures.push_back(fixture::solid_texture(2, 2));
                 })});
    f.push_back({"figure", shellfix::figure_model()});
    f.push_back(
        {"chrome_in_main", with(renderfix::one_bone_model({1, 2, 3}), [](model_writer::Model& m) {
             // Neither side is a power of two, so the report has to show an upload size that
             // differs from the size in the file, one side shrunk and the other grown.
             m.textures.push_back(renderfix::solid_texture(300, 5, {200, 200, 220}, mdl::TEX_CHROME | mdl::TEX_FLAT));
             model_writer::BodyPart part;
             part.name = "body";
             part.submodels.push_back(renderfix::triangle_submodel(0, 0));
             m.body_parts.push_back(part);
         })});
    // A main file without textures takes them from its "T.mdl" companion,
    // which must then exist, even when it holds none.
    for (Fixture& fx : f) fx.model.separate_textures = fx.model.textures.empty();
    // The loop above has already run, so it does not reach this fixture or those below: each one
    // that keeps its textures in the companion file must set separate_textures itself.
    f.push_back({"three_groups", with(fixture::minimal_model(), [](model_writer::Model& m) {
                     for (int g = 1; g <= 2; ++g) {
                         // A copy, not a reference: push_back below may move the vector's
                         // elements.
                         model_writer::Sequence s = m.sequences[0];
                         s.name = "group" + std::to_string(g);
                         s.group = g;
                         s.frame_count = 3;
                         // Channel 5 is the turn about z; the three values match the three frames
                         // set above.
                         s.anims[0].bones[0][5] = model_writer::compress({0, 100, 200});
                         m.sequences.push_back(s);
                     }
                     m.textures.push_back(fixture::solid_texture(4, 4));
                     m.textures.push_back(fixture::solid_texture(8, 2));
                     m.skins = {{0}, {1}};
                     m.separate_textures = true;
                 })});
    f.push_back({"blends_and_controllers", with(fixture::minimal_model(), [](model_writer::Model& m) {
                     // Each entry holds the channels it drives, the start and end of its range,
                     // and its input channel. The last one is number 3 in the list but has input
                     // channel 4, so a mix-up of the two numbers cannot go unseen.
                     m.controllers = {{mdl::CTL_TURN_Z | mdl::CTL_WRAP, 0, 360, 0},
                                      {mdl::CTL_MOVE_X, -5, 5, 1},
                                      {mdl::CTL_TURN_X | mdl::CTL_TURN_Y, 0, 90, 2},
                                      {mdl::CTL_MOVE_Y, 0, 1, 4}};
                     // Slots hold places in the controller list above, not input channels, and -1
                     // for none. The y slot holds 3, which is the CTL_MOVE_Y entry on input
                     // channel 4, and the report must print it as y:3.
                     m.bones[0].controller_slot = {1, 3, -1, 2, -1, 0};
                     model_writer::Sequence s = m.sequences[0];
                     s.name = std::string(32, 'n');  // fills its field: no terminator
                     s.blend_count = 2;
                     s.blend_type = {mdl::CTL_TURN_Y, 0};
                     s.blend_start = {-30, 0};
                     s.blend_end = {30, 0};
                     s.frame_count = 5;
                     s.anims.assign(2, s.anims[0]);
                     // The second of the two blended animations is the one changed, in channel 4,
                     // the turn about y that the blend axis is set to.
                     s.anims[1].bones[0][4] = model_writer::runs({{2, 5, {10, 20}}});
                     m.sequences.push_back(s);
                     m.separate_textures = true;
                 })});
    // At the capacities: 128 bones, 4 controllers, a 4-way blend animating
    // every channel, a submodel of 2048 vertices and normals.
    f.push_back({"capacity", with(fixture::minimal_model(), [](model_writer::Model& m) {
                     m.bones.clear();
                     for (int i = 0; i < mdl::kMaxBones; ++i) {
                         model_writer::Bone b;
                         b.name = std::string("b").append(std::to_string(i));
                         // A binary tree: bones 1 and 2 hang from bone 0, and bone 127 from bone
                         // 63. Each parent comes before its children in the list, and the deepest
                         // chain is seven steps long.
                         b.parent = i == 0 ? -1 : (i - 1) / 2;
                         b.base = {1, 0, 0.5f, 0, 0, 0};
                         b.scale = {0.01f, 0.01f, 0.01f, 0.001f, 0.001f, 0.001f};
                         // The remainder keeps each slot within the four controllers; bone 3, for
                         // one, gets controller 3 on x and controller 0 on the turn about z.
                         b.controller_slot = {i % 4, -1, -1, -1, -1, (i + 1) % 4};
                         m.bones.push_back(b);
                     }
                     m.controllers = {{mdl::CTL_MOVE_X, 0, 1, 0},
                                      {mdl::CTL_TURN_Y, -45, 45, 1},
                                      {mdl::CTL_TURN_Z | mdl::CTL_WRAP, 0, 360, 2},
                                      {mdl::CTL_MOVE_Z, 0, 2, 4}};
                     model_writer::Sequence s;
                     s.name = "everything";
                     s.frame_count = 8;
                     s.blend_count = 4;
                     s.blend_type = {mdl::CTL_TURN_X, mdl::CTL_MOVE_Y};
                     s.blend_start = {-10, 0};
                     s.blend_end = {10, 1};
                     // Four animations to match blend_count, two along each of the two axes. Every
                     // stream has eight values for the eight frames, and its peak grows with a,
                     // from 100 to 400, so the four differ.
                     for (int a = 0; a < 4; ++a) {
                         model_writer::Animation anim;
                         anim.bones.resize(mdl::kMaxBones);
                         for (auto& channels : anim.bones) {
                             for (auto& st : channels)
                                 st = model_writer::compress({0, std::int16_t(100 * (a + 1)), 50, 50, 50, -20, 0, 0});
                         }
                         s.anims.push_back(anim);
                     }
                     // Replaces the list instead of adding to it: the minimal model's own sequence
                     // was not made for 128 bones.
                     m.sequences = {s};
                     m.body_parts.push_back(
                         fixture::triangle_part(mdl::kMaxSubmodelVertices, mdl::kMaxSubmodelNormals));
                     m.textures.push_back(fixture::solid_texture(256, 256, 7));
                 })});
    return f;
}

// The result refers into the caller's vector, which must outlive it, so do not pass the temporary
// that fixtures() returns. An unknown name is recorded as a failure and the first fixture is
// returned, so the vector must not be empty.
const Fixture& named(const std::vector<Fixture>& all, std::string_view name) {
    for (const Fixture& f : all) {
        if (name == f.name) return f;
    }
    ADD_FAILURE() << "no fixture " << name;
    return all.front();
}

TEST(Info, HandlesModelsOfEveryShapeTheSuiteUses) {
    for (Fixture& fx : fixtures()) {
        SCOPED_TRACE(fx.name);
        // Each fixture gets a path of its own, and with it companion files of its own, as their
        // names are derived from the main file's.
        const std::string path = testfs::temp_path(std::string("fixture_") + fx.name + ".mdl");
        model_writer::write(fx.model, path);
        auto m = load(path);
        const int bones = int(fx.model.bones.size()), sequences = int(fx.model.sequences.size());
        const int parts = int(fx.model.body_parts.size()), textures = int(fx.model.textures.size());

        toolrun::Result r = run({toolrun::kInfo, path, "--pose", "0", "0.5"});
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(count_after(r.out, "bones: "), bones);
        EXPECT_EQ(count_after(r.out, "sequences: "), sequences);
        EXPECT_EQ(count_after(r.out, "body parts: "), parts);
        EXPECT_EQ(count_after(r.out, "textures: "), textures);
        EXPECT_EQ(transforms(r.out).size(), std::size_t(bones));
        // The last sequence is posed here and the first one above; in "three_groups" the last is
        // the one stored in group 2, and its frame 2 of 3 wraps to 0. No text is passed, so only
        // the shape of the JSON pose is checked.
        check_json(json_of({toolrun::kInfo, path, "--json", "--pose", std::to_string(sequences - 1), "2"}), bones,
                   sequences, parts, textures, true);
    }
}

// Names are bytes: every byte comes back from the JSON as the code point of
// the same number, quotes, backslashes, control and high bytes included, for
// every record that names itself.
TEST(Info, JsonNamesKeepEveryByte) {
    model_writer::Model model = shellfix::figure_model();
    // The literal is split before "end" because a hex escape takes in every hex digit that
    // follows: "\xffend" would read the e as part of the number. The name is 14 bytes long and has
    // no zero byte, so it fits even the 32 bytes of a bone's field and is not cut short.
    const std::string name = std::string("q\"b\\c\x01\x1f\x7f\x80\xe9\xff") + "end";
    model.sequences[0].name = name;
    model.bones[0].name = name;
    model.body_parts[1].name = name;
    model.body_parts[1].submodels[2].name = name;
    model.textures[1].name = name;
    const std::string path = testfs::temp_path("byte_names.mdl");
    model_writer::write(model, path);
    const nlohmann::json d = nlohmann::json::parse(json_of({toolrun::kInfo, path, "--json", "--pose", "0", "0"}),
                                                   nullptr, false);
    ASSERT_FALSE(d.is_discarded());
    for (const nlohmann::json* field :
         {&d["sequences"][0]["name"], &d["pose"]["name"], &d["bones"][0]["name"], &d["body_parts"][1]["name"],
          &d["body_parts"][1]["submodels"][2]["name"], &d["textures"][1]["name"]}) {
        // Decode the UTF-8 of code points below 256 back into bytes.
        const std::string utf8 = field->get<std::string>();
        std::string bytes;
        for (std::size_t i = 0; i < utf8.size(); ++i) {
            const unsigned char c = static_cast<unsigned char>(utf8[i]);
            if (c < 0x80) {
                bytes += char(c);
            } else {
                ASSERT_LT(i + 1, utf8.size());
                ASSERT_TRUE(c == 0xc2 || c == 0xc3) << "a code point above 255";
                // Joins the low bits of the two bytes, and ++i uses up the second. The byte 0xe9
                // arrives as c3 a9: 0x03 shifted by 6 is 0xc0, and 0xa9 & 0x3f is 0x29, together
                // 0xe9. The lead bytes c2 and c3 cover exactly 0x80 to 0xff.
                bytes += char(((c & 0x1f) << 6) | (static_cast<unsigned char>(utf8[++i]) & 0x3f));
            }
        }
        EXPECT_EQ(bytes, name);
    }
}

// Names that fill their fields without a terminator are read to the field's
// end and no further (32 bytes for a bone, 64 for the others); empty ones
// get the names the export gives them, in the text and in the JSON.
TEST(Info, NamesFillTheirFieldsOrFallBack) {
    model_writer::Model model = shellfix::figure_model();
    model_writer::Bone child = model.bones[0];
    child.name = "";
    child.parent = 0;
    model.bones.push_back(child);
    model.bones[0].name = std::string(32, 'b');
    model.body_parts[0].name = std::string(64, 'p');
    model.body_parts[1].name = "";
    model.body_parts[1].submodels[0].name = std::string(64, 's');
    model.body_parts[1].submodels[1].name = "";
    model.textures[0].name = std::string(64, 't');
    model.textures[1].name = "";
    // The model now has a second bone, so the animations need a second entry too.
    for (auto& s : model.sequences) s.anims[0].bones.resize(2);
    const std::string path = testfs::temp_path("long_and_empty_names.mdl");
    model_writer::write(model, path);

    const struct {
        const char* what;
        // Starts with a newline so that it can match only at the start of a line. Bone names are
        // padded to the 32 bytes of their field: "bone 1" has 6 characters, hence the 26 spaces
        // after its closing quote.
        std::string text;  // the start of its line in the text report
        // The steps from the root of the JSON to the record; where a step lands in an array, its
        // text is read as an index.
        std::vector<std::string> json_path;
        std::string json_name;
    } cases[] = {
        {"full bone", "\n   0 \"" + std::string(32, 'b') + "\"  parent -1", {"bones", "0"}, std::string(32, 'b')},
        {"empty bone", "\n   1 \"bone 1\"" + std::string(26, ' ') + "  parent  0", {"bones", "1"}, "bone 1"},
        {"full part", "\n  0 \"" + std::string(64, 'p') + "\"  submodels 1", {"body_parts", "0"}, std::string(64, 'p')},
        {"empty part", "\n  1 \"part 1\"  submodels 3", {"body_parts", "1"}, "part 1"},
        {"full submodel", "\n    0 \"" + std::string(64, 's') + "\"  vertices",
         {"body_parts", "1", "submodels", "0"}, std::string(64, 's')},
        {"empty submodel", "\n    1 \"submodel 1\"  vertices", {"body_parts", "1", "submodels", "1"}, "submodel 1"},
        {"full texture", "\n  0 \"" + std::string(64, 't') + "\"  ", {"textures", "0"}, std::string(64, 't')},
        {"empty texture", "\n  1 \"texture 1\"  ", {"textures", "1"}, "texture 1"},
    };
    const toolrun::Result r = run({toolrun::kInfo, path});
    ASSERT_EQ(r.status, 0) << r.err;
    const nlohmann::json d = nlohmann::json::parse(json_of({toolrun::kInfo, path, "--json"}), nullptr, false);
    ASSERT_FALSE(d.is_discarded());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_NE(r.out.find(c.text), std::string::npos) << r.out;
        const nlohmann::json* at = &d;
        for (const std::string& key : c.json_path) {
            at = at->is_array() ? &(*at)[std::stoul(key)] : &(*at)[key];
        }
        EXPECT_EQ((*at)["name"], c.json_name);
    }
}

TEST(Info, ReportsUploadSizesFlagsAndUnterminatedNames) {
    // Kept in a variable because named() returns references into it.
    const std::vector<Fixture> all = fixtures();
    const std::string chrome = testfs::temp_path("names_chrome.mdl");
    const std::string blends = testfs::temp_path("names_blends.mdl");
    model_writer::write(named(all, "chrome_in_main").model, chrome);
    model_writer::write(named(all, "blends_and_controllers").model, blends);
    toolrun::Result r = run({toolrun::kInfo, chrome});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("  300x5  uploaded 256x8  flags flat|chrome"), std::string::npos) << r.out;
    r = run({toolrun::kInfo, blends});
    ASSERT_EQ(r.status, 0) << r.err;
    // Five frames at 10 fps are 4 / 10 of a second. The closing quote right after the 32nd n shows
    // that reading stopped at the end of the field.
    EXPECT_NE(r.out.find("\"" + std::string(32, 'n') + "\"  fps 10  frames 5  length 400 ms  blends 2"),
              std::string::npos)
        << r.out;
    EXPECT_NE(r.out.find("axis 0 turn_y -30 .. 30"), std::string::npos);
    EXPECT_NE(r.out.find("0 channel 0  turn_z|wrap  0 .. 360"), std::string::npos);
    EXPECT_NE(r.out.find("2 channel 2  turn_x|turn_y  0 .. 90"), std::string::npos);
    EXPECT_NE(r.out.find("controllers x:1 y:3 rx:2 rz:0"), std::string::npos) << r.out;
}

// Every fixture shot at a size and frame of its own is the picture the core's
// frame code draws for it in this process, with the viewer's start settings:
// the tool passes its options through and draws nothing else.
TEST(Shot, DrawsModelsOfEveryShapeTheSuiteUsesAsTheFrameCodeDoes) {
    // Width and height differ, so a tool that swapped them would be caught by the size check.
    constexpr int kWidth = 64, kHeight = 48;
    // The context must be current before load_with() uploads textures and capture_frame() draws.
    ASSERT_TRUE(testgl::make_current(kWidth, kHeight));
    for (Fixture& fx : fixtures()) {
        SCOPED_TRACE(fx.name);
        const std::string path = testfs::temp_path(std::string("shot_") + fx.name + ".mdl");
        const std::string png = testfs::temp_path(std::string("shot_") + fx.name + ".png");
        model_writer::write(fx.model, path);
        // No sequence or camera option is given, so the picture drawn below for comparison uses
        // sequence 0 for its frame count and a default ViewCamera.
        toolrun::Result r = run({toolrun::kShot, path, "-o", png, "--size", std::to_string(kWidth),
                                 std::to_string(kHeight), "--frame", "1.5"});
        ASSERT_EQ(r.status, 0) << r.err << r.out;
        testimg::Image shot;
        ASSERT_TRUE(testimg::read_png(png, shot));

        auto m = std::make_unique<ModelInstance>();
        const mdl::LoadError err = m->load_with(path, mdl::read_disk_file, testgl::texture_uploader());
        ASSERT_FALSE(err) << err.message();
        m->apply_start_settings();
        // Frame 1.5, wrapped into 0 .. frames - 1 as playback wraps it.
        const int frames = m->sequence_record(0).frame_count();
        // With fewer than two frames the divisor would be 0 or less, and fmod by 0 gives NaN, so
        // such a sequence shows frame 0. With two frames 1.5 becomes 0.5; with three or more it
        // stays 1.5.
        m->frame = frames < 2 ? 0.0f : float(std::fmod(1.5, frames - 1.0));
        auto dc = std::make_unique<DrawContext>();
        const testimg::Image drawn{kWidth, kHeight, capture::capture_frame(*m, *dc, ViewCamera{}, kWidth, kHeight)};
        const testimg::Difference d = testimg::compare_images(shot, drawn, 2);
        EXPECT_TRUE(d.same_size) << shot.width << "x" << shot.height;
        EXPECT_EQ(d.differing, 0);
    }
}

}  // namespace
