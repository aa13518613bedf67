/*
 * Checks how a ModelInstance turns requested controller, auxiliary, blend, sequence and time
 * values into stored state. A test describes a small model, and load() builds it to bytes, serves
 * it from memory and reads it back. The test then calls a setter and compares both the integer
 * kept in the instance and the value handed back, which is worked out again from that integer.
 * Loading has to come first, because ranges, frame counts and names are taken from the file.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "fixture_files.h"
#include "pose/model_instance.h"

namespace {

// NaN fails every ordered comparison, so a clamp made of comparisons can let it through, and
// converting it to an integer is undefined in C++.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// Loads `m` into `mi` from memory; textures (none here) are not uploaded.
void load(ModelInstance& mi, model_writer::Model m) {
    m.separate_textures = true;
    fixture::serve(model_writer::build(m), "s.mdl");
    mdl::LoadError err = mi.load_with("s.mdl", fixture::memory_reader, nullptr);
    // ASSERT_FALSE needs a function returning void, so the instance is filled by reference. A
    // failure returns from this helper alone, not from the calling test.
    ASSERT_FALSE(err) << err.message();
}

model_writer::Model with_controller(std::int32_t type, float start, float end, std::int32_t channel) {
    model_writer::Model m = fixture::minimal_model();
    m.controllers.push_back({type, start, end, channel});
    return m;
}

// One row of a quantising table. For -30 to 30 and value 0, half of 255 is 127.5, truncated to
// setting 127; the result is -30 + 127 * 60 / 255, about -0.118, not the 0 asked for.
struct QuantiseCase {
    std::int32_t type;
    float start, end;
    double value;
    int setting;
    double result;
};

// A rotational type wraps by whole turns before clamping, a translational one only clamps, so 200
// ends at opposite ends of their ranges below.
const std::int32_t kTurn = mdl::CTL_TURN_Z, kMove = mdl::CTL_MOVE_X;

// Full-turn ranges are brought into 0 to 360 first: 725 becomes 5, and trunc(5 * 255 / 360) = 3.
// On a reversed range the value changes sign: 10 becomes -10, (-10 - 30) / -60 * 255 = 170, and
// the result is -10.
TEST(Settings, ControllerQuantising) {
    const QuantiseCase cases[] = {
        {kTurn, -30, 30, 0, 127, -30 + 127 * 60 / 255.0},
        {kTurn, -30, 30, 200, 0, -30},  // above mid + 180: -160, clamped
        {kTurn, -30, 30, 180, 255, 30},  // not above 180: stays
        {kTurn, -30, 30, -200, 255, 30},  // below mid - 180: +360 = 160
        {kTurn, 0, 360, 725, 3, 3 * 360 / 255.0},
        {kTurn, 0, 360, -30, 233, 233 * 360 / 255.0},
        {kTurn, 0, 360, 720, 0, 0},
        {kTurn, 0, 360, 360, 255, 360},
        {kTurn, 0, 360, -360, 255, 360},
        {kTurn, -180, 180, -30, 255, 180},  // full turn: -30 -> 330, above the range
        {kTurn, 30, -30, 10, 170, 30 + 170 * -60 / 255.0},  // negated first
        {mdl::CTL_TURN_X | mdl::CTL_WRAP, -30, 30, 200, 0, -30},  // wrap bit: still rotational
        {kMove, 0, 10, 20, 255, 10},
        {kMove, 0, 10, -5, 0, 0},
        {kMove, 0, 10, 200, 255, 10},  // translations are not wrapped
        {kMove, 0, 10, 4, 102, 102 * 10 / 255.0},
        // Empty range: the quotient is infinite or undefined; setting 0, start returned.
        {kMove, 5, 5, 7, 0, 5},
        {kMove, 5, 5, 5, 0, 5},
        {kTurn, 5, 5, 3, 0, 5},
        // Non-finite values never reach an integer conversion.
        {kMove, 0, 10, kNaN, 0, 0},
        {kMove, 0, 10, kInf, 255, 10},
        {kMove, 0, 10, -kInf, 0, 0},
        {kTurn, 0, 360, kInf, 0, 0},  // inf - inf in the full-turn wrap: NaN
    };
    for (const QuantiseCase& c : cases) {
        ModelInstance mi;
        load(mi, with_controller(c.type, c.start, c.end, 2));
        const double got = mi.set_controller(2, c.value);
        EXPECT_EQ(mi.controller_setting[2], c.setting) << c.start << ".." << c.end << " value " << c.value;
        EXPECT_NEAR(got, c.result, 1e-9) << c.start << ".." << c.end << " value " << c.value;
        EXPECT_EQ(mi.controller_setting[0] + mi.controller_setting[1] + mi.controller_setting[3], 0);
    }
}

TEST(Settings, ControllerLookupByChannel) {
    // Channel 1 comes first in the list, so a lookup by position would pick the wrong range. For
    // 50, the range 0 to 10 would give 255, 0 to 100 gives 127 and the later 0 to 1000 would give
    // 12.
    model_writer::Model m = with_controller(kMove, 0, 10, 1);
    m.controllers.push_back({kMove, 0, 100, 0});
    m.controllers.push_back({kMove, 0, 1000, 0});  // a later record of the same channel is not used
    ModelInstance mi;
    load(mi, m);
    mi.controller_setting[3] = 9;
    EXPECT_EQ(mi.set_controller(3, 7.5), 7.5) << "no record for channel 3: value returned";
    EXPECT_EQ(mi.controller_setting[3], 9) << "and nothing stored";
    EXPECT_NEAR(mi.set_controller(0, 50), 50 * 0 + 127 * 100 / 255.0, 1e-9);
    EXPECT_EQ(mi.controller_setting[0], 127);
    EXPECT_EQ(mi.controller_setting[1], 0);
    // Channel 4 is the auxiliary channel; set_controller leaves it alone.
    ModelInstance aux;
    load(aux, with_controller(kMove, 0, 1, 4));
    EXPECT_EQ(aux.set_controller(4, 0.5), 0.5);
    EXPECT_EQ(aux.aux_setting, 0);
}

TEST(Settings, AuxChannelQuantisesTo64Steps) {
    // The scale is 64 instead of 255 and both ends are reachable, so settings run from 0 to 64. On
    // a full turn -90 wraps to 270, and 64 * 270 / 360 = 48 maps back to exactly 270.
    const QuantiseCase cases[] = {
        {kMove, 0, 1, 1.0, 64, 1},  // top included
        {kMove, 0, 1, 0.5, 32, 0.5},
        {kMove, 0, 1, 2.0, 64, 1},
        {kMove, 0, 1, -1.0, 0, 0},
        {kTurn, 0, 360, 725, 0, 0},  // 5 degrees: trunc(64 * 5 / 360) = 0
        {kTurn, 0, 360, -90, 48, 270},
        {kMove, 3, 3, 1, 0, 3},
    };
    for (const QuantiseCase& c : cases) {
        ModelInstance mi;
        load(mi, with_controller(c.type, c.start, c.end, 4));
        EXPECT_NEAR(mi.set_aux_channel(c.value), c.result, 1e-9) << c.value;
        EXPECT_EQ(mi.aux_setting, c.setting) << c.value;
    }
    ModelInstance none;
    load(none, with_controller(kMove, 0, 1, 0));
    EXPECT_EQ(none.set_aux_channel(0.75), 0.75);
    EXPECT_EQ(none.aux_setting, 0);
}

TEST(Settings, BlendQuantising) {
    const QuantiseCase cases[] = {
        {kTurn, -30, 30, 0, 127, -30 + 127 * 60 / 255.0},
        {kTurn, -30, 30, 200, 0, -30},
        {kTurn, 30, -30, 10, 170, 30 + 170 * -60 / 255.0},
        // Wider than 359 degrees: brought into [0, 360] like the controllers.
        {kTurn, 0, 360, 725, 3, 3 * 360 / 255.0},
        {kTurn, 0, 360, -30, 233, 233 * 360 / 255.0},
        {kMove, 0, 2, 1, 127, 127 * 2 / 255.0},
        {kMove, 0, 2, 9, 255, 2},
        {kMove, 1, 1, 9, 0, 1},
    };
    for (const QuantiseCase& c : cases) {
        for (int axis = 0; axis < 2; ++axis) {
            model_writer::Model m = fixture::minimal_model();
            m.sequences[0].blend_type[axis] = c.type;
            m.sequences[0].blend_start[axis] = c.start;
            m.sequences[0].blend_end[axis] = c.end;
            ModelInstance mi;
            load(mi, m);
            EXPECT_NEAR(mi.set_blend(axis, c.value), c.result, 1e-9) << "axis " << axis << " value " << c.value;
            EXPECT_EQ(mi.blend_setting[axis], c.setting) << "axis " << axis << " value " << c.value;
            EXPECT_EQ(mi.blend_setting[1 - axis], 0);
        }
    }
    model_writer::Model unused = fixture::minimal_model();
    // The range is made non-empty so that the blend type alone decides that the value passes
    // through.
    unused.sequences[0].blend_start[0] = -10;
    unused.sequences[0].blend_end[0] = 10;
    ModelInstance mi;
    load(mi, unused);
    mi.blend_setting[0] = 42;
    EXPECT_EQ(mi.set_blend(0, 3.25), 3.25) << "blend type 0: value returned unchanged";
    EXPECT_EQ(mi.blend_setting[0], 42);
}

TEST(Settings, BlendReadsTheCurrentSequence) {
    model_writer::Model m = fixture::minimal_model();
    m.sequences.push_back(m.sequences[0]);
    m.sequences[1].blend_type[0] = kMove;
    m.sequences[1].blend_end[0] = 10;
    ModelInstance mi;
    load(mi, m);
    // Sequence 0 has no blend type, so nothing is stored. Once sequence 1 is selected, the same 5
    // lies halfway along 0 to 10 and gives 127.
    EXPECT_EQ(mi.set_blend(0, 5), 5);
    EXPECT_EQ(mi.blend_setting[0], 0);
    mi.select_sequence(1);
    mi.set_blend(0, 5);
    EXPECT_EQ(mi.blend_setting[0], 127);
}

TEST(Settings, SelectSequenceWraps) {
    model_writer::Model m = fixture::minimal_model();
    for (int i = 1; i < 5; ++i) m.sequences.push_back(m.sequences[0]);
    ModelInstance mi;
    load(mi, m);
    EXPECT_EQ(mi.sequence_total(), 5);
    // Past the end goes to the first sequence and below 0 to the last. A modulo would instead turn
    // 9 into 4 and -3 into 2.
    const std::pair<int, int> cases[] = {{5, 0}, {9, 0}, {-1, 4}, {-3, 4}, {2, 2}, {4, 4}, {0, 0}};
    for (auto [index, selected] : cases) {
        // State is set again for each row, since selecting resets the frame but keeps the rest.
        // Sequence 3 is no row's answer, so a call without effect would fail.
        mi.sequence = 3;
        mi.frame = 1.5f;
        mi.controller_setting[1] = 77;
        mi.blend_setting[0] = 66;
        mi.aux_setting = 12;
        mi.set_body(21);
        mi.select_sequence(index);
        EXPECT_EQ(mi.current_sequence(), selected) << index;
        EXPECT_EQ(mi.frame, 0.0f) << index;
        EXPECT_EQ(mi.controller_setting[1], 77);
        EXPECT_EQ(mi.blend_setting[0], 66);
        EXPECT_EQ(mi.aux_setting, 12);
        EXPECT_EQ(mi.body(), 21);
    }
}

ModelInstance* sequence_of(ModelInstance& mi, std::int32_t frames, float fps) {
    model_writer::Model m = fixture::minimal_model();
    m.sequences[0].frame_count = frames;
    m.sequences[0].fps = fps;
    load(mi, m);
    return &mi;
}

// A step adds fps * dt, with dt at most 0.1 s, then takes off whole spans of frame_count - 1,
// truncating toward zero. From -9.5 at 10 fps, dt -0.1 gives -10.5; one span of 10 is taken off
// and -0.5 remains.
TEST(Settings, Advance) {
    struct Case {
        std::int32_t frames;
        float fps;
        float start;
        double dt;
        float expected;
    } cases[] = {
        {11, 10, 9.95f, 0.01, 0.05f},   // 10.05 wraps by n - 1 = 10
        {11, 10, 0, 5.0, 1.0f},         // dt clamped to 0.1 s
        {11, 10, 0, 0.1, 1.0f},
        {11, 10, 0, -0.05, -0.5f},      // no lower clamp; truncation keeps it negative
        {11, 10, -9.5f, -0.1, -0.5f},   // -10.5 -> -10.5 - (-1 * 10)
        {11, 10, 9.0f, 0.1, 0.0f},      // exactly n - 1: back to 0
        {1, 10, 0, 0.1, 0.0f},          // a one-frame sequence stays at 0
        {0, 10, 3, 0.1, 0.0f},
        {2, 30, 0, 0.02, 0.6f},
        // Non-finite steps restart at frame 0 instead of leaving a NaN frame.
        {11, 10, 2, kNaN, 0.0f},
        {11, 10, 2, -kInf, 0.0f},
        {11, 3.0e38f, 2, -1.0e300, 0.0f},
    };
    for (const Case& c : cases) {
        ModelInstance mi;
        sequence_of(mi, c.frames, c.fps);
        mi.frame = c.start;
        mi.advance(c.dt);
        // EXPECT_NEAR fails on a NaN frame whatever is expected, so the non-finite rows cannot
        // pass by accident.
        EXPECT_NEAR(mi.frame, c.expected, 1e-5) << c.frames << " frames at " << c.fps << " fps from " << c.start
                                                << " by " << c.dt;
    }
}

// The length is 1000 * (frames - 1) / fps, truncated: 10 intervals at 30 fps give 333. One frame
// or fewer gives 0.
TEST(Settings, SequenceLengthInMilliseconds) {
    struct Case {
        std::int32_t frames;
        float fps;
        std::int32_t ms;
    } cases[] = {
        {1, 30, 0},      {0, 30, 0},      {-4, 30, 0},  {31, 30, 1000}, {11, 30, 333},
        {2, 0, 0},       // fps 0: infinite length reported as 0
        {2, 1e-30f, 2147483647},  // capped, not converted out of range
        {3, -2, -1000},
    };
    for (const Case& c : cases) {
        ModelInstance mi;
        sequence_of(mi, c.frames, c.fps);
        EXPECT_EQ(mi.sequence_length_ms(), c.ms) << c.frames << " frames at " << c.fps << " fps";
    }
}

TEST(Settings, SequenceNameStopsAtItsField) {
    model_writer::Model m = fixture::minimal_model();
    m.sequences[0].name = "abcdefghijklmnopqrstuvwxyz012345";  // 32 bytes, no terminator
    m.sequences[0].fps = 10.1f;  // the next field's first byte is not 0
    m.sequences.push_back(m.sequences[0]);
    m.sequences[1].name = "run";
    ModelInstance mi;
    load(mi, m);
    // A read that ran on to the next zero byte would append bytes of fps to the name.
    EXPECT_EQ(mi.sequence_name(), "abcdefghijklmnopqrstuvwxyz012345");
    mi.select_sequence(1);
    EXPECT_EQ(mi.sequence_name(), "run");
    // A sequence index set from outside the range reads sequence 0, as pose
    // evaluation does, not past the array.
    mi.sequence = 2;
    EXPECT_EQ(mi.sequence_name(), "abcdefghijklmnopqrstuvwxyz012345");
    // Unlike select_sequence(-1), which picks the last sequence, -1 written straight into the
    // field reads the first.
    mi.sequence = -1;
    EXPECT_EQ(mi.sequence_name(), "abcdefghijklmnopqrstuvwxyz012345");
}

}  // namespace
