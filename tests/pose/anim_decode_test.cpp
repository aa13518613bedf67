// Run-length decoding of single channels: which stored values a frame and
// its successor take, and how rotations and positions differ at a run's end.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "pose_fixture.h"

namespace {

using posefix::kPi;

constexpr float kPosScale = 0.5f;
constexpr float kRotScale = 0.01f;
const std::array<float, 6> kBase = {1.0f, 2.0f, 3.0f, 0.05f, -0.3f, 0.4f};

// The same stream on position x (channel 0) and rotation angle 0 (channel 3).
model_writer::Animation on_x_channels(const model_writer::Stream& stream) {
    model_writer::Animation a;
    a.bones.resize(1);
    a.bones[0][0] = stream;
    a.bones[0][3] = stream;
    return a;
}

enum Seq { kOneRun, kTwoShortRuns, kHeldThenShort };

// Sequence 0: one run {valid 2, total 4, 10 20}.
// Sequence 1: {valid 1, total 1, 10} {valid 1, total 1, 30}.
// Sequence 2: {valid 1, total 2, 10} {valid 1, total 1, 30}.
model_writer::Model stream_model() {
    model_writer::Model m;
    m.bones.push_back(posefix::bone(-1, kBase, {kPosScale, 1, 1, kRotScale, 1, 1}));
    m.sequences.push_back(posefix::sequence(4, {on_x_channels(model_writer::runs({{2, 4, {10, 20}}}))}));
    m.sequences.push_back(posefix::sequence(2, {on_x_channels(model_writer::runs({{1, 1, {10}}, {1, 1, {30}}}))}));
    m.sequences.push_back(posefix::sequence(3, {on_x_channels(model_writer::runs({{1, 2, {10}}, {1, 1, {30}}}))}));
    return m;
}

// The rotation with angle 0 at base + v * scale and the other angles at base.
Quat rotation_at(double v) {
    Quat q;
    euler_to_quat(Vec3{float(double(kBase[3]) + v * kRotScale), kBase[4], kBase[5]}, q);
    return q;
}

float position_at(double v) { return float(kBase[0] + v * kPosScale); }

struct DecodeCase {
    Seq seq;
    int k;
    double frac;
    double position;  // expected stored value, interpolated
    double rotation;
};

// Each row gives the value (in stored units) that a position channel and a
// rotation channel take at k + frac. Turning about angle 0 alone, a slerp
// between the two frames' quaternions follows the angle linearly, so the
// expected rotation is the Euler rotation of the interpolated angle.
const DecodeCase kDecodeCases[] = {
    {kOneRun, 0, 0.0, 10, 10},
    {kOneRun, 1, 0.0, 20, 20},
    {kOneRun, 2, 0.0, 20, 20},
    {kOneRun, 3, 0.0, 20, 20},
    {kOneRun, 0, 0.5, 15, 15},
    {kOneRun, 1, 0.5, 20, 20},  // last stored value, the run goes on: both hold
    {kOneRun, 2, 0.5, 20, 20},
    {kOneRun, 0, -0.5, 5, 5},   // backwards past frame 0
    // A run whose valid equals its total: the rotation turns toward the next
    // run's first value, the position holds.
    {kTwoShortRuns, 0, 0.5, 10, 20},
    {kTwoShortRuns, 1, 0.0, 30, 30},
    // A held tail that ends the run: both interpolate into the next run.
    {kHeldThenShort, 0, 0.5, 10, 10},
    {kHeldThenShort, 1, 0.5, 20, 20},
    {kHeldThenShort, 2, 0.0, 30, 30},
};

TEST(ChannelDecoding, FramesAndSuccessors) {
    ModelInstance m;
    ASSERT_NO_FATAL_FAILURE(posefix::load(m, stream_model(), "decode"));
    const float no_adjust[4] = {};
    const mdl::BoneRecord bone = posefix::bone_record(m, 0);
    for (const DecodeCase& c : kDecodeCases) {
        SCOPED_TRACE(testing::Message() << "sequence " << c.seq << " k " << c.k << " frac " << c.frac);
        const mdl::AnimChannels ch = posefix::channels(m, c.seq, 0, 0);
        Vec3 p;
        bone_position(c.k, c.frac, bone, ch, no_adjust, p);
        EXPECT_FLOAT_EQ(p[0], position_at(c.position));
        EXPECT_EQ(p[1], kBase[1]);
        EXPECT_EQ(p[2], kBase[2]);
        Quat q;
        bone_rotation(c.k, c.frac, bone, ch, no_adjust, q);
        const Quat want = rotation_at(c.rotation);
        EXPECT_TRUE(posefix::same_rotation(q, want, 2e-6f))
            << q[0] << " " << q[1] << " " << q[2] << " " << q[3] << " want " << want[0] << " " << want[1] << " "
            << want[2] << " " << want[3];
    }
}

TEST(ChannelDecoding, RotationAnglesOfFrameAndSuccessor) {
    ModelInstance m;
    ASSERT_NO_FATAL_FAILURE(posefix::load(m, stream_model(), "angles"));
    const float no_adjust[4] = {};
    const mdl::BoneRecord bone = posefix::bone_record(m, 0);
    struct Case {
        Seq seq;
        int k;
        double a, b;
    } cases[] = {
        {kOneRun, 0, 10, 20}, {kOneRun, 1, 20, 20}, {kOneRun, 2, 20, 20},
        {kTwoShortRuns, 0, 10, 30}, {kHeldThenShort, 0, 10, 10}, {kHeldThenShort, 1, 10, 30},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "sequence " << c.seq << " k " << c.k);
        Vec3 a, b;
        rotation_angles(c.k, bone, posefix::channels(m, c.seq, 0, 0), no_adjust, a, b);
        EXPECT_NEAR(a[0], kBase[3] + c.a * kRotScale, 1e-7);
        EXPECT_NEAR(b[0], kBase[3] + c.b * kRotScale, 1e-7);
        EXPECT_EQ(a[1], kBase[4]);
        EXPECT_EQ(b[2], kBase[5]);
    }
}

TEST(ChannelDecoding, CloseAnglesSkipTheSlerp) {
    // Stored values 10 and 11 at scale 0.0004 differ by 0.0004 radians: the
    // this-frame rotation is used as it is, whatever the fraction.
    model_writer::Model model;
    model.bones.push_back(posefix::bone(-1, {0, 0, 0, 0.2f, 0.1f, 0}, {1, 1, 1, 0.0004f, 1, 1}));
    model_writer::Animation a;
    a.bones.resize(1);
    a.bones[0][3] = model_writer::runs({{2, 2, {10, 11}}});
    model.sequences.push_back(posefix::sequence(2, {a}));
    ModelInstance m;
    ASSERT_NO_FATAL_FAILURE(posefix::load(m, model, "close"));

    const float no_adjust[4] = {};
    Quat q, want;
    bone_rotation(0, 0.5, posefix::bone_record(m, 0), posefix::channels(m, 0, 0, 0), no_adjust, q);
    euler_to_quat(Vec3{float(0.2f + 10 * double(0.0004f)), 0.1f, 0}, want);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(q[i], want[i]) << i;
}

TEST(ChannelDecoding, FramesOutsideTheSequenceStayOnItsData) {
    ModelInstance m;
    ASSERT_NO_FATAL_FAILURE(posefix::load(m, stream_model(), "outside"));
    const mdl::SequenceRecord s = posefix::sequence_record(m, kOneRun);
    // Frames at or below -1 keep k = 0 and their fraction: never a frame
    // before the run, always a short step back from frame 0. Frames past the
    // last one (4 frames here) read the last frame.
    struct Case {
        float frame;
        double value;
    } cases[] = {{-0.5f, 5}, {-1.5f, 5}, {-1.25f, 7.5}, {-7.75f, 2.5}, {-1.0f, 10}, {3.0f, 20}, {1000.0f, 20}};
    static PoseSet pose;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "frame " << c.frame);
        evaluate_sequence(m, pose, s, anim_base(m, s), c.frame);
        EXPECT_FLOAT_EQ(pose.position[0][0], position_at(c.value));
        EXPECT_TRUE(posefix::same_rotation(pose.rotation[0], rotation_at(c.value), 2e-6f));
    }
}

TEST(ChannelDecoding, ControllerAddsToStillAndAnimatedChannels) {
    model_writer::Model model;
    model_writer::Bone b = posefix::bone(-1, {1, 2, 3, 0.1f, 0.2f, 0.3f}, {0.5f, 1, 1, 1, 1, 1});
    b.controller_slot = {0, 0, -1, -1, -1, 1};
    model.bones.push_back(b);
    model.controllers.push_back({mdl::CTL_MOVE_Y, 0, 10, 0});
    model.controllers.push_back({mdl::CTL_TURN_Z, 0, 90, 1});
    model_writer::Animation a;
    a.bones.resize(1);
    a.bones[0][0] = model_writer::runs({{2, 2, {10, 20}}});  // position x animated; y and angle 2 not
    model.sequences.push_back(posefix::sequence(2, {a}));
    ModelInstance m;
    ASSERT_NO_FATAL_FAILURE(posefix::load(m, model, "controller"));
    m.controller_setting[0] = 51;   // 0.2 of 0..10
    m.controller_setting[1] = 255;  // 90 degrees

    const mdl::SequenceRecord s = posefix::sequence_record(m, 0);
    static PoseSet pose;
    Quat want;
    euler_to_quat(Vec3{0.1f, 0.2f, float(0.3f + kPi / 2)}, want);
    for (float frame : {0.0f, 0.5f}) {
        SCOPED_TRACE(testing::Message() << "frame " << frame);
        evaluate_sequence(m, pose, s, anim_base(m, s), frame);
        EXPECT_FLOAT_EQ(pose.position[0][0], float(1 + (10 + 10 * frame) * 0.5 + 2));
        EXPECT_FLOAT_EQ(pose.position[0][1], 4.0f);
        EXPECT_EQ(pose.position[0][2], 3.0f);
        EXPECT_TRUE(posefix::same_rotation(pose.rotation[0], want, 1e-6f));
    }
}

// The format stores a bone's channel values as float32 Vec3s, written in
// steps: base + value * scale, then the controller adjustment added. Rounding
// once after both additions moves a value by an ulp, and here that carries the
// two angle sets across the 0.001 bound of vec_close (slerp or not) and the
// position to the neighbouring float. The expected transform is computed
// independently, step by step as the format describes it, with its own Euler
// conversion, slerp and matrix.
namespace independent {

float f32(double v) { return float(v); }

void euler(const float a[3], double q[4]) {
    const double r = a[0] / 2.0, p = a[1] / 2.0, y = a[2] / 2.0;
    const double sr = std::sin(r), cr = std::cos(r), sp = std::sin(p), cp = std::cos(p);
    const double sy = std::sin(y), cy = std::cos(y);
    q[0] = f32(sr * cp * cy - cr * sp * sy);
    q[1] = f32(cr * sp * cy + sr * cp * sy);
    q[2] = f32(cr * cp * sy - sr * sp * cy);
    q[3] = f32(cr * cp * cy + sr * sp * sy);
}

void slerp(const double p[4], double q[4], double t, double out[4]) {
    double a = 0, b = 0, cosom = 0;
    for (int i = 0; i < 4; ++i) a += (p[i] - q[i]) * (p[i] - q[i]), b += (p[i] + q[i]) * (p[i] + q[i]);
    if (a > b) for (int i = 0; i < 4; ++i) q[i] = -q[i];
    for (int i = 0; i < 4; ++i) cosom += p[i] * q[i];
    double sp = 1 - t, sq = t;
    if (1 - cosom > 1e-8) {
        const double w = std::acos(cosom);
        sp = std::sin((1 - t) * w) / std::sin(w);
        sq = std::sin(t * w) / std::sin(w);
    }
    for (int i = 0; i < 4; ++i) out[i] = f32(sp * p[i] + sq * q[i]);
}

}  // namespace independent

TEST(ChannelDecoding, ValuesAreRoundedWhereTheFormatStoresThem) {
    using independent::f32;
    model_writer::Model model;
    model_writer::Bone b = posefix::bone(-1, {0.1f, 0, 0, 0, 0, -3.0f}, {0.1f, 1, 1, 1, 1, 0.001f});
    b.controller_slot = {1, -1, -1, -1, -1, 0};
    model.bones.push_back(b);
    model.controllers.push_back({mdl::CTL_TURN_Z, 1, 1, 0});    // adds 1 degree, whatever the setting
    model.controllers.push_back({mdl::CTL_MOVE_X, 0.1f, 0.1f, 1});  // adds 0.1
    model_writer::Animation a;
    a.bones.resize(1);
    a.bones[0][0] = model_writer::runs({{2, 2, {5, 5}}});
    a.bones[0][5] = model_writer::runs({{2, 2, {0, 1}}});
    model.sequences.push_back(posefix::sequence(2, {a}));
    ModelInstance m;
    ASSERT_NO_FATAL_FAILURE(posefix::load(m, model, "rounding"));
    m.frame = 0.5f;
    m.compute_pose();

    const float turn = f32(1.0 * 0.017453292519943295), move = f32(double(0.1f));
    const float angles_a[3] = {0, 0, f32(f32(-3.0f + 0 * double(0.001f)) + turn)};
    const float angles_b[3] = {0, 0, f32(f32(-3.0f + 1 * double(0.001f)) + turn)};
    const float x = f32(f32(0.1f + ((1 - 0.5) * 5 + 0.5 * 5) * double(0.1f)) + move);
    ASSERT_LE(std::fabs(double(angles_b[2]) - angles_a[2]), 0.001) << "the two angle sets are close";
    double q[4], qa[4], qb[4];
    independent::euler(angles_a, qa);
    independent::euler(angles_b, qb);
    bool close = true;
    for (int i = 0; i < 3; ++i) close = close && std::fabs(double(angles_a[i]) - angles_b[i]) <= 0.001;
    if (close) {
        std::copy(qa, qa + 4, q);
    } else {
        independent::slerp(qa, qb, 0.5, q);
    }
    const double X = q[0], Y = q[1], Z = q[2], W = q[3];
    const double want[3][4] = {
        {1 - 2 * Y * Y - 2 * Z * Z, 2 * (X * Y - W * Z), 2 * (X * Z + W * Y), x},
        {2 * (X * Y + W * Z), 1 - 2 * X * X - 2 * Z * Z, 2 * (Y * Z - W * X), 0},
        {2 * (X * Z - W * Y), 2 * (Y * Z + W * X), 1 - 2 * X * X - 2 * Y * Y, 0},
    };
    const Mat34& got = m.pose.bone_transform[0];
    for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 3; ++c) EXPECT_NEAR(got[r][c], want[r][c], 1e-6) << "row " << r << ", column " << c;
    }
    EXPECT_EQ(got[0][3], x) << "position x: base + 5 * 0.1, stored, then + 0.1";
    EXPECT_EQ(got[1][3], 0.0f);
    EXPECT_EQ(got[2][3], 0.0f);
}

}  // namespace
