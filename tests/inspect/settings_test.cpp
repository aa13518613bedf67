// The inspector's state rules without a window: transport, frame wrapping
// and stepping, controller and blend values, the body picked part by part,
// and reloading with the settings carried over.
#include <gtest/gtest.h>

#include <cmath>

#include "inspect/inspector.h"
#include "tests/inspect/inspect_fixture.h"
#include "tools/common/viewer_setup.h"

namespace {

using namespace inspect;

TEST(Transport, PausedHoldsPlayingAdvancesBySpeedAndStallsAreLimited) {
    Inspector in = inspectfix::open("transport", sample::sample_model());
    ModelInstance& m = *in.model;
    choose_sequence(m, in.settings, 1);  // walk: 30 fps, 33 frames
    const struct {
        bool playing;
        double speed, dt, frames;  // frames advanced from frame 0
    } cases[] = {
        {false, 1.0, 0.05, 0.0}, {true, 1.0, 0.05, 1.5},
        {true, 0.5, 0.05, 0.75}, {true, 1.0, 5.0, 3.0},  // a stall counts as 0.1 s, as in the viewer
        {true, 4.0, 0.1, 12.0},                          // 0.4 s of animation, though advance() takes 0.1 s at a time
        {true, 4.0, 0.25, 12.0}, {true, 2.0, 0.0, 0.0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.playing) + " speed " + std::to_string(c.speed) + " dt " + std::to_string(c.dt));
        m.frame = 0;
        in.settings.playing = c.playing;
        set_speed(in.settings, c.speed);
        play_time(m, in.settings, c.dt);
        EXPECT_NEAR(m.frame, c.frames, 1e-4);
    }
    // Playing wraps as advance() does: 2 s at 4x is 240 frames of a 32-frame cycle.
    m.frame = 30.0f;
    set_speed(in.settings, 4.0);
    play_time(m, in.settings, 0.1);
    EXPECT_NEAR(m.frame, 42.0 - 32.0, 1e-4);
}

TEST(Transport, SpeedIsKeptWithinItsRange) {
    Settings s;
    EXPECT_EQ(set_speed(s, 0.01), kMinSpeed);
    EXPECT_EQ(set_speed(s, 9.0), kMaxSpeed);
    EXPECT_EQ(set_speed(s, 2.5), 2.5);
    EXPECT_EQ(set_speed(s, NAN), 1.0);
    EXPECT_EQ(s.speed, 1.0);
}

TEST(Frames, WrapIntoThePlaybackRangeAsPenwickShotDoes) {
    const struct {
        double frame;
        int frames;
        float want;
    } cases[] = {
        {0, 33, 0},         {12.5, 33, 12.5f}, {31.99, 33, 31.99f}, {32, 33, 0},       {33, 33, 1},
        {64.25, 33, 0.25f}, {-1, 33, 31},      {-0.5, 33, 31.5f},   {-32, 33, 0},      {-33, 33, 31},
        {5, 1, 0},          {5, 0, 0},         {NAN, 33, 0},        {INFINITY, 33, 0}, {1e30, 33, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.frame) + " of " + std::to_string(c.frames));
        const float got = wrap_frame(c.frame, c.frames);
        EXPECT_NEAR(got, c.want, 1e-4);
        EXPECT_GE(got, 0.0f);
        if (c.frames > 1) {
            EXPECT_LT(got, c.frames - 1);
        }
        if (c.frame >= 0 && std::isfinite(c.frame)) {
            EXPECT_EQ(got, playback_frame(c.frame, c.frames));
        }
    }
}

TEST(Frames, StepsLandOnWholeFramesAndWrapBothWays) {
    Inspector in = inspectfix::open("steps", sample::sample_model());
    ModelInstance& m = *in.model;
    choose_sequence(m, in.settings, 1);  // 33 frames: 0 .. 31 reachable
    const struct {
        float from;
        int direction;
        float want;
    } cases[] = {{3.4f, 1, 4}, {3.4f, -1, 3}, {3, 1, 4},     {3, -1, 2},
                 {0, -1, 31},  {31, 1, 0},    {31.5f, 1, 0}, {0.25f, -1, 0}};
    for (const auto& c : cases) {
        m.frame = c.from;
        step_frame(m, c.direction);
        EXPECT_EQ(m.frame, c.want) << c.from << " stepped " << c.direction;
    }
    set_frame(m, 40.5);
    EXPECT_FLOAT_EQ(m.frame, 8.5f);
}

TEST(Values, ControllersAuxAndBlendsShowTheQuantisedValueTheSettersReturn) {
    Inspector in = inspectfix::open("values", sample::sample_model());
    ModelInstance& m = *in.model;
    Settings& s = in.settings;
    // Start: value 0 everywhere, as penwick-shot draws.
    EXPECT_EQ(m.controller_setting[0], 127);  // head turn -90 .. 90
    EXPECT_NEAR(controller_value(m, s, 0), -90 + 127 * 180.0 / 255, 1e-9);

    // Controller 0 is channel 0; controller 2 is the auxiliary channel 4.
    EXPECT_NEAR(set_controller_value(m, s, 0, 45.0), -90 + 191 * 180.0 / 255, 1e-9);
    EXPECT_EQ(m.controller_setting[0], 191);
    EXPECT_NEAR(set_controller_value(m, s, 2, 3.0), m.set_aux_channel(3.0), 1e-12);
    EXPECT_EQ(m.aux_setting, int(64 * 3.0 / 6.88));
    EXPECT_EQ(controller_value(m, s, 2), s.aux);
    // The dish spin wraps a full turn: -30 is 330.
    EXPECT_NEAR(set_controller_value(m, s, 1, -30.0), 233 * 360.0 / 255, 1e-9);
    // An index the model lacks changes nothing.
    const std::uint8_t before[4] = {m.controller_setting[0], m.controller_setting[1], m.controller_setting[2],
                                    m.controller_setting[3]};
    EXPECT_EQ(set_controller_value(m, s, 3, 10.0), 10.0);
    EXPECT_EQ(set_controller_value(m, s, -1, 10.0), 10.0);
    EXPECT_EQ(0, std::memcmp(before, m.controller_setting, 4));

    // Blends: aim uses both axes from -45 to 45; idle uses none.
    choose_sequence(m, s, 2);
    EXPECT_NEAR(set_blend_value(m, s, 0, 30.0), -45 + 212 * 90.0 / 255, 1e-9);
    EXPECT_NEAR(set_blend_value(m, s, 1, -45.0), -45.0, 1e-9);
    EXPECT_EQ(m.blend_setting[0], 212);
    EXPECT_EQ(m.blend_setting[1], 0);
    // Unlike the viewer, nothing puts them back on the next frame.
    play_time(m, s, 0.05);
    EXPECT_EQ(m.blend_setting[0], 212);
    // Selecting a sequence puts both back to the value 0.
    choose_sequence(m, s, 2);
    EXPECT_EQ(m.blend_setting[0], 127);
    EXPECT_EQ(m.blend_setting[1], 127);
    EXPECT_NEAR(s.blend[0], -45 + 127 * 90.0 / 255, 1e-9);
    choose_sequence(m, s, 0);
    EXPECT_EQ(set_blend_value(m, s, 0, 20.0), 0.0);  // idle does not blend: nothing kept
}

// Three parts of 2, 3 and 2 submodels with divisors 1, 2 and 6: twelve bodies.
model_writer::Model three_part_model() {
    model_writer::Model model = shellfix::figure_model();
    model.body_parts[1].body_divisor = 2;
    model_writer::BodyPart extra = model.body_parts[0];
    model.body_parts[0].submodels.push_back(model.body_parts[0].submodels[0]);
    extra.name = "extra";
    extra.body_divisor = 6;
    extra.submodels.push_back(extra.submodels[0]);
    model.body_parts.push_back(extra);
    return model;
}

TEST(Body, ChoicesComposeTheBodyNumberThatDrawingDecomposes) {
    Inspector in = inspectfix::open("parts", three_part_model());
    ModelInstance& m = *in.model;
    ASSERT_EQ(body_part_count(m), 3);
    EXPECT_EQ(body_count(m), 12);
    EXPECT_EQ(body_part_name(m, 1), "figure");
    EXPECT_EQ(submodel_name(m, 1, 2), "pillar");

    std::vector<bool> seen(12, false);
    for (int a = 0; a < 2; ++a) {
        for (int b = 0; b < 3; ++b) {
            for (int c = 0; c < 2; ++c) {
                // Chosen in an order that changes earlier digits last.
                choose_submodel(m, 2, c);
                choose_submodel(m, 1, b);
                choose_submodel(m, 0, a);
                const int body = m.body();
                ASSERT_GE(body, 0);
                ASSERT_LT(body, 12);
                EXPECT_FALSE(seen[std::size_t(body)]) << "body " << body << " reached twice";
                seen[std::size_t(body)] = true;
                const int want[3] = {a, b, c};
                for (int part = 0; part < 3; ++part) {
                    EXPECT_EQ(part_choice(m, part, body), want[part]);
                    // Drawing picks the same submodel record.
                    m.select_submodel(part);
                    const mdl::BodyPartRecord bp{m.header.data() + m.main_header().body_part_offset() +
                                                 std::size_t(part) * mdl::BodyPartRecord::kSize};
                    EXPECT_EQ(m.submodel.at, m.header.data() + bp.submodel_offset() +
                                                 std::size_t(want[part]) * mdl::SubmodelRecord::kSize);
                }
            }
        }
    }
    // Out-of-range choices change nothing.
    const int body = m.body();
    choose_submodel(m, 1, 3);
    choose_submodel(m, 3, 0);
    choose_submodel(m, -1, 0);
    EXPECT_EQ(m.body(), body);
}

TEST(Body, AChoiceWhoseBodyNumberPasses32BitsChangesNothing) {
    // Divisor 2^30 with three submodels: the third is body 2^31, which the
    // instance's body cannot hold; the second (2^30) it can.
    model_writer::Model model = three_part_model();
    model.body_parts[2].body_divisor = 1 << 30;
    model.body_parts[2].submodels.push_back(model.body_parts[2].submodels[0]);
    Inspector in = inspectfix::open("wide-divisor", model);
    ModelInstance& m = *in.model;
    choose_submodel(m, 0, 1);
    choose_submodel(m, 2, 2);
    EXPECT_EQ(m.body(), 1);
    EXPECT_EQ(body_with_choice(m, 2, 2), -1);
    choose_submodel(m, 2, 1);
    EXPECT_EQ(m.body(), (1 << 30) + 1);
    EXPECT_EQ(part_choice(m, 2, m.body()), 1);
    EXPECT_EQ(part_choice(m, 0, m.body()), 1);
}

TEST(Body, SkinFamiliesExistingOnlyAreChosen) {
    model_writer::Model model = shellfix::figure_model();
    model.skins.push_back({1, 0});
    Inspector in = inspectfix::open("skins", model);
    ModelInstance& m = *in.model;
    EXPECT_EQ(skin_family_count(m), 2);
    choose_skin(m, 1);
    EXPECT_EQ(m.skin, 1);
    choose_skin(m, 2);
    choose_skin(m, -1);
    EXPECT_EQ(m.skin, 1);
}

TEST(Reload, KeepsSequenceFrameAndSettingsWhereTheyStillApply) {
    model_writer::Model two_skins = sample::sample_model();
    two_skins.skins.push_back(two_skins.skins[0]);
    const std::string path = inspectfix::write("reload", two_skins);
    Inspector in;
    ASSERT_FALSE(open_model(in, path, nullptr));
    Settings& s = in.settings;
    choose_sequence(*in.model, s, 2);  // aim
    set_frame(*in.model, 7.5);
    set_blend_value(*in.model, s, 0, 30.0);
    set_controller_value(*in.model, s, 0, 45.0);
    choose_submodel(*in.model, 3, 1);
    choose_submodel(*in.model, 4, 1);
    choose_skin(*in.model, 1);
    set_aux_value(*in.model, s, 3.0);
    const int aux_setting = in.model->aux_setting;
    s.playing = false;
    set_speed(s, 0.5);
    const ModelInstance* first = in.model.get();
    const double head = s.controller[0];

    // The modeller moves "aim" to the front, drops the second backpack and
    // gives the head controller a wider range.
    model_writer::Model changed = two_skins;
    std::swap(changed.sequences[0], changed.sequences[2]);
    changed.body_parts[4].submodels.pop_back();
    changed.controllers[0].start = -180;
    changed.controllers[0].end = 180;
    model_writer::write(changed, path);
    std::unique_ptr<ModelInstance> replaced;
    ASSERT_FALSE(reload_model(in, nullptr, replaced));
    ASSERT_EQ(replaced.get(), first);
    ModelInstance& m = *in.model;
    EXPECT_EQ(tools::sequence_name_at(m, m.current_sequence()), "aim");
    EXPECT_EQ(m.current_sequence(), 0);
    EXPECT_EQ(m.frame, 7.5f);
    EXPECT_EQ(m.blend_setting[0], 212);
    EXPECT_EQ(part_choice(m, 3, m.body()), 1);  // still there
    EXPECT_EQ(part_choice(m, 4, m.body()), 0);  // gone: back to the first
    EXPECT_EQ(m.skin, 1);
    EXPECT_EQ(m.aux_setting, aux_setting);
    // The kept value 44.8 means something else in the new range.
    EXPECT_EQ(m.controller_setting[0], int(255 * (head + 180) / 360));
    EXPECT_NEAR(s.controller[0], 45.0, 0.8);
    EXPECT_FALSE(s.playing);
    EXPECT_EQ(s.speed, 0.5);
    EXPECT_EQ(in.reloads, 1);
    EXPECT_EQ(in.reload_problem, "");

    // A sequence that is gone: the same index when it exists, its frame only
    // where the sequence reaches it; a skin family that is gone: the first.
    set_frame(m, 25.0);
    model_writer::Model fewer = changed;
    fewer.sequences.erase(fewer.sequences.begin());  // "aim" is gone; index 0 is now "walk" (33 frames)
    fewer.sequences[0].frame_count = 20;
    fewer.skins.pop_back();
    model_writer::write(fewer, path);
    ASSERT_FALSE(reload_model(in, nullptr, replaced));
    EXPECT_EQ(in.model->current_sequence(), 0);
    EXPECT_EQ(in.model->frame, 0.0f);
    EXPECT_EQ(in.model->skin, 0);
}

TEST(Reload, ADamagedFileKeepsTheLastGoodModelAndSaysWhy) {
    const std::string path = inspectfix::write("damaged", sample::sample_model());
    Inspector in;
    ASSERT_FALSE(open_model(in, path, nullptr));
    choose_sequence(*in.model, in.settings, 3);
    const ModelInstance* good = in.model.get();

    model_writer::Files files = model_writer::build(sample::sample_model());
    model_writer::put_i32(files.main, mdl::ModelHeader::kSequenceOffset, 1 << 30);  // points far past the end
    model_writer::write(files, path);
    std::unique_ptr<ModelInstance> replaced;
    mdl::LoadError err = reload_model(in, nullptr, replaced);
    ASSERT_TRUE(err);
    EXPECT_EQ(replaced, nullptr);
    EXPECT_EQ(in.model.get(), good);
    EXPECT_EQ(in.model->current_sequence(), 3);
    EXPECT_EQ(in.reload_problem.rfind("invalid model file " + path + ": ", 0), 0u) << in.reload_problem;
    EXPECT_EQ(in.reloads, 0);

    // Mended, it loads again and the problem is gone.
    model_writer::write(sample::sample_model(), path);
    ASSERT_FALSE(reload_model(in, nullptr, replaced));
    EXPECT_EQ(in.reload_problem, "");
    EXPECT_EQ(in.model->current_sequence(), 3);
}

TEST(Reload, FileWatchWaitsForFilesToHoldStill) {
    const std::string path = inspectfix::write("watched", shellfix::figure_model());
    FileWatch w;
    w.start(path);
    EXPECT_FALSE(w.poll());

    model_writer::Model bigger = shellfix::figure_model();
    bigger.sequences.push_back(bigger.sequences[0]);
    model_writer::write(bigger, path);
    EXPECT_FALSE(w.poll()) << "changed since the last poll: may still be written";
    EXPECT_TRUE(w.poll());
    w.mark_loaded();
    EXPECT_FALSE(w.poll());

    // A companion that appears counts too.
    model_writer::Model split = shellfix::figure_model();
    split.separate_textures = true;
    model_writer::write(split, path);
    w.poll();
    EXPECT_TRUE(w.poll());
    EXPECT_TRUE(stamp_file(mdl::texture_file_name(path)).exists);
}

}  // namespace
