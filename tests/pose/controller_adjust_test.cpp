// Controller adjustments from the byte settings.
#include <gtest/gtest.h>

#include "pose_fixture.h"

namespace {

using posefix::kDegree;

// The single frame and the one still bone keep everything but the controllers constant from test
// to test. still.bones needs one entry per bone of the model, here one.
model_writer::Model controller_model(std::vector<model_writer::Controller> controllers) {
    model_writer::Model m;
    m.bones.push_back(posefix::bone(-1));
    m.controllers = std::move(controllers);
    model_writer::Animation still;
    still.bones.resize(1);
    m.sequences.push_back(posefix::sequence(1, {still}));
    return m;
}

// Without wrap the byte spans start to end in 255 steps: 51 on 2..10 gives 2 + 8 * 51 / 255 = 3.6.
// With wrap, 256 steps make a full turn and end plays no part: 2 from a start of 10 degrees gives
// 10 + 2 * 360 / 256 = 12.8125. Channel 4 has 64 steps. Turns come out in radians, moves in model
// units.
TEST(ControllerAdjust, SettingsMapBackIntoTheRange) {
    struct Case {
        const char* what;
        model_writer::Controller controller;
        int setting;  // controller_setting of the channel, or aux_setting for channel 4
        double adjust;
    } cases[] = {
        {"turn z at the top", {mdl::CTL_TURN_Z, 0, 90, 0}, 255, 90 * kDegree},
        {"wrap, half way", {mdl::CTL_TURN_Z | mdl::CTL_WRAP, 0, 90, 0}, 128, 180 * kDegree},
        {"wrap, one step short of a turn", {mdl::CTL_TURN_Z | mdl::CTL_WRAP, 0, 90, 0}, 255, 358.59375 * kDegree},
        {"wrap counts from start", {mdl::CTL_TURN_X | mdl::CTL_WRAP, 10, 20, 1}, 2, (10 + 2.8125) * kDegree},
        {"turn x, bottom", {mdl::CTL_TURN_X, -30, 30, 1}, 0, -30 * kDegree},
        {"turn x, near the middle", {mdl::CTL_TURN_X, -30, 30, 1}, 127, (-30 + 60 * 127 / 255.0) * kDegree},
        {"move y", {mdl::CTL_MOVE_Y, 2, 10, 2}, 51, 3.6},
        {"move z, channel 3", {mdl::CTL_MOVE_Z, 0, 8, 3}, 255, 8},
        {"aux half way", {mdl::CTL_MOVE_X, 0, 1, 4}, 32, 0.5},
        {"aux top", {mdl::CTL_MOVE_X, 0, 1, 4}, 64, 1},
        {"aux limited at 64", {mdl::CTL_MOVE_X, 0, 1, 4}, 200, 1},
        {"aux ignores wrap", {mdl::CTL_TURN_Y | mdl::CTL_WRAP, 0, 90, 4}, 32, 45 * kDegree},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ModelInstance m;
        ASSERT_NO_FATAL_FAILURE(posefix::load(m, controller_model({c.controller}), "adjust"));
        if (c.controller.channel == 4) {
            // The byte goes in as it stands, even 200; the limit at 64 is applied inside
            // compute_adjust.
            m.aux_setting = std::uint8_t(c.setting);
        } else {
            m.controller_setting[c.controller.channel] = std::uint8_t(c.setting);
        }
        m.compute_adjust();
        // Entry 0 whatever the channel, because the model's only controller is record 0.
        EXPECT_NEAR(m.adjust[0], c.adjust, 1e-6);
    }
}

TEST(ControllerAdjust, TypesWithoutOneAxisKeepThePreviousValue) {
    for (std::int32_t type : {mdl::CTL_TURN_X | mdl::CTL_TURN_Y, 0, mdl::CTL_WRAP, mdl::CTL_MOVE_X | mdl::CTL_TURN_Z}) {
        SCOPED_TRACE(type);
        ModelInstance m;
        ASSERT_NO_FATAL_FAILURE(posefix::load(m, controller_model({{type, 0, 90, 0}}), "keep"));
        m.controller_setting[0] = 200;
        m.compute_adjust();
        EXPECT_EQ(m.adjust[0], 0.0f);
        // A marker other than zero tells an entry left alone from one that is reset to zero.
        m.adjust[0] = 0.75f;
        m.compute_adjust();
        EXPECT_EQ(m.adjust[0], 0.75f);
    }
}

// The records name channels 2, 0 and 4, so record order and channel order differ. Each range is as
// long as its step count (255, or 64 for channel 4), which makes the expected adjustment equal to
// the raw setting.
TEST(ControllerAdjust, IndexedByRecordReadFromItsChannel) {
    ModelInstance m;
    ASSERT_NO_FATAL_FAILURE(posefix::load(
        m, controller_model({{mdl::CTL_MOVE_X, 0, 255, 2}, {mdl::CTL_MOVE_Y, 0, 255, 0}, {mdl::CTL_MOVE_Z, 0, 64, 4}}),
        "channels"));
    m.controller_setting[0] = 7;
    m.controller_setting[2] = 100;
    m.aux_setting = 3;
    m.compute_adjust();
    EXPECT_FLOAT_EQ(m.adjust[0], 100);
    EXPECT_FLOAT_EQ(m.adjust[1], 7);
    EXPECT_FLOAT_EQ(m.adjust[2], 3);
    EXPECT_EQ(m.adjust[3], 0.0f);
}

}  // namespace
