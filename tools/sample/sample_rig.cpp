#include "tools/sample/sample_rig.h"

#include <array>
#include <cmath>
#include <functional>

#include "model/model_format.h"

namespace sample {
namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kTurn = 2 * kPi;

enum Channel { X, Y, Z, RX, RY, RZ };

struct BoneDef {
    const char* name;
    int parent;
    V3 offset;  // from the parent, at rest
};

// Heights: feet on z = 0, hips at 56, shoulders at 94, head from 100 to 125.
const BoneDef kBones[BONE_COUNT] = {
    {"base", -1, {0, 0, 0}},
    {"pelvis", BONE_BASE, {0, 0, 60}},
    {"waist", BONE_PELVIS, {0, 0, 6}},
    {"chest", BONE_WAIST, {0, 0, 10}},
    {"head", BONE_CHEST, {0, 0, 24}},
    {"arm_l", BONE_CHEST, {0, 25, 18}},
    {"forearm_l", BONE_ARM_L, {0, 0, -22}},
    {"hand_l", BONE_FOREARM_L, {0, 0, -20}},
    {"arm_r", BONE_CHEST, {0, -25, 18}},
    {"forearm_r", BONE_ARM_R, {0, 0, -22}},
    {"hand_r", BONE_FOREARM_R, {0, 0, -20}},
    {"thigh_l", BONE_PELVIS, {0, 10, -4}},
    {"shin_l", BONE_THIGH_L, {0, 0, -25}},
    {"foot_l", BONE_SHIN_L, {0, 0, -24}},
    {"thigh_r", BONE_PELVIS, {0, -10, -4}},
    {"shin_r", BONE_THIGH_R, {0, 0, -25}},
    {"foot_r", BONE_SHIN_R, {0, 0, -24}},
    {"dish", BONE_CHEST, {-16, 14, 38}},  // on a mast behind the left shoulder
};

// Controllers, by their index in the controller array.
constexpr int CTRL_HEAD_TURN = 0;  // channel 0: head yaw, -90 .. 90 degrees
constexpr int CTRL_DISH_SPIN = 1;  // channel 1: dish spin, a full wrapping turn
constexpr int CTRL_DISH_LIFT = 2;  // channel 4 (auxiliary): dish mast lift, 0 .. 8 units

// One sampled pose: the animated channels of each bone, as offsets from the
// rest pose (radians, model units).
struct Frame {
    std::array<std::array<double, 6>, BONE_COUNT> value{};
    std::array<std::array<bool, 6>, BONE_COUNT> used{};
    void set(int bone, int channel, double v) {
        value[static_cast<std::size_t>(bone)][static_cast<std::size_t>(channel)] = v;
        used[static_cast<std::size_t>(bone)][static_cast<std::size_t>(channel)] = true;
    }
};

using PoseFn = std::function<void(int frame, Frame& out)>;

std::int16_t quantise(double v, double step) { return static_cast<std::int16_t>(std::lround(v / step)); }

// Samples `pose` at every frame and run-length compresses each channel that
// the pose touches; the others stay unanimated (channel offset 0).
model_writer::Animation sample_animation(int frame_count, const PoseFn& pose) {
    std::vector<Frame> frames(static_cast<std::size_t>(frame_count));
    for (int f = 0; f < frame_count; ++f) pose(f, frames[static_cast<std::size_t>(f)]);
    model_writer::Animation anim;
    anim.bones.resize(BONE_COUNT);
    for (std::size_t b = 0; b < BONE_COUNT; ++b) {
        for (std::size_t c = 0; c < 6; ++c) {
            bool used = false;
            for (const Frame& fr : frames) used = used || fr.used[b][c];
            if (!used) continue;
            std::vector<std::int16_t> per_frame;
            for (const Frame& fr : frames) {
                per_frame.push_back(c < 3 ? quantise(fr.value[b][c] * kFigureScale, kPositionStep)
                                          : quantise(fr.value[b][c], kRotationStep));
            }
            anim.bones[b][c] = model_writer::compress(per_frame);
        }
    }
    return anim;
}

// 0 -> 0, 1 -> 1 with flat ends, for easing between held poses.
double ease(double x) {
    if (x <= 0) return 0;
    if (x >= 1) return 1;
    return x * x * (3 - 2 * x);
}

// Piecewise eased curve through (frame, value) keys; holds before and after.
double keyed(double f, std::initializer_list<std::pair<double, double>> keys) {
    const auto* k = keys.begin();
    if (f <= k[0].first) return k[0].second;
    for (std::size_t i = 1; i < keys.size(); ++i) {
        if (f <= k[i].first) {
            double x = (f - k[i - 1].first) / (k[i].first - k[i - 1].first);
            return k[i - 1].second + (k[i].second - k[i - 1].second) * ease(x);
        }
    }
    return k[keys.size() - 1].second;
}

model_writer::Sequence make_sequence(const char* name, float fps, int frame_count) {
    model_writer::Sequence s;
    s.name = name;
    s.fps = fps;
    s.frame_count = frame_count;
    return s;
}

// Idle: breathing, a look to either side with pauses, the dish turning once.
model_writer::Sequence idle() {
    model_writer::Sequence s = make_sequence("idle", 12, 49);
    s.anims.push_back(sample_animation(s.frame_count, [](int f, Frame& p) {
        double phase = kTurn * f / 48;
        double breath = std::sin(phase * 2);
        p.set(BONE_PELVIS, Z, -0.4 + 0.4 * std::cos(phase * 2));
        p.set(BONE_CHEST, RY, 0.03 * breath);
        p.set(BONE_HEAD, RZ, keyed(f, {{6, 0}, {14, 0.55}, {22, 0.55}, {31, -0.45}, {39, -0.45}, {47, 0}}));
        p.set(BONE_HEAD, RY, keyed(f, {{6, 0}, {14, 0.1}, {22, 0.1}, {31, -0.06}, {39, -0.06}, {47, 0}}));
        p.set(BONE_ARM_L, RX, 0.1 + 0.02 * breath);
        p.set(BONE_ARM_R, RX, -0.1 - 0.02 * breath);
        p.set(BONE_FOREARM_L, RY, -0.28 - 0.04 * breath);
        p.set(BONE_FOREARM_R, RY, -0.28 - 0.04 * breath);
        p.set(BONE_DISH, RZ, kTurn * f / 48);
    }));
    return s;
}

// Walk: a gait cycle of 32 frames, walked on the spot. The pelvis carries the
// forward travel in x, which the sequence's motion flag takes out again.
model_writer::Sequence walk() {
    model_writer::Sequence s = make_sequence("walk", 30, 33);
    s.motion_flags = mdl::MOTION_X;
    s.motion_bone = BONE_PELVIS;
    s.anims.push_back(sample_animation(s.frame_count, [](int f, Frame& p) {
        double phase = kTurn * f / 32;
        const double hip_swing = 0.4, leg = 49;
        auto leg_pose = [&](int thigh, int shin, int foot, double ph) {
            double hip = hip_swing * std::sin(ph);  // positive swings the leg back
            double lift = std::max(0.0, -std::cos(ph + 0.35));
            double knee = 0.06 + 0.85 * lift * lift;  // bent while the leg swings forward
            p.set(thigh, RY, hip);
            p.set(shin, RY, knee);
            p.set(foot, RY, -0.9 * (hip + knee));
        };
        leg_pose(BONE_THIGH_L, BONE_SHIN_L, BONE_FOOT_L, phase);
        leg_pose(BONE_THIGH_R, BONE_SHIN_R, BONE_FOOT_R, phase + kPi);
        p.set(BONE_PELVIS, X, 4 * leg * std::sin(hip_swing) * f / 32);
        p.set(BONE_PELVIS, Z, -leg * (1 - std::cos(hip_swing * std::sin(phase))) - 0.6);
        p.set(BONE_PELVIS, RZ, 0.1 * std::sin(phase));
        p.set(BONE_PELVIS, RX, 0.03 * std::sin(phase));
        p.set(BONE_WAIST, RY, 0.06);
        p.set(BONE_CHEST, RZ, -0.18 * std::sin(phase));
        p.set(BONE_HEAD, RZ, 0.08 * std::sin(phase));
        p.set(BONE_HEAD, RY, -0.04);
        p.set(BONE_ARM_L, RY, -0.5 * std::sin(phase));
        p.set(BONE_ARM_R, RY, 0.5 * std::sin(phase));
        p.set(BONE_ARM_L, RX, 0.12);
        p.set(BONE_ARM_R, RX, -0.12);
        p.set(BONE_FOREARM_L, RY, -0.35 - 0.3 * std::max(0.0, std::sin(phase)));
        p.set(BONE_FOREARM_R, RY, -0.35 - 0.3 * std::max(0.0, -std::sin(phase)));
        p.set(BONE_DISH, RZ, kTurn * f / 32);
    }));
    return s;
}

// Aim: four stored animations spanning yaw (blend axis 0) and pitch (axis 1),
// each from -45 to 45 degrees; the viewer shows the blend of value 0, aiming
// straight ahead.
model_writer::Sequence aim() {
    model_writer::Sequence s = make_sequence("aim", 15, 31);
    s.blend_count = 4;
    s.blend_type = {mdl::CTL_TURN_Z, mdl::CTL_TURN_Y};
    s.blend_start = {-45, -45};
    s.blend_end = {45, 45};
    const double corner = 45 * kPi / 180;
    // Order of the stored animations: (yaw low, pitch low), (yaw high, pitch
    // low), (yaw low, pitch high), (yaw high, pitch high).
    for (int a = 0; a < 4; ++a) {
        double yaw = a % 2 == 0 ? -corner : corner;
        double pitch = a < 2 ? -corner : corner;
        s.anims.push_back(sample_animation(s.frame_count, [yaw, pitch](int f, Frame& p) {
            double phase = kTurn * f / 30;
            double kick = 0.5 - 0.5 * std::cos(phase * 2);  // a slow sway of the aim
            p.set(BONE_PELVIS, Z, -1.5 + 0.3 * std::sin(phase));
            p.set(BONE_WAIST, RZ, yaw * 0.4);
            p.set(BONE_CHEST, RZ, yaw * 0.5);
            p.set(BONE_CHEST, RY, -pitch * 0.15 - 0.04 * kick);
            p.set(BONE_HEAD, RZ, yaw * 0.15);
            p.set(BONE_HEAD, RY, -pitch * 0.6);
            p.set(BONE_ARM_R, RY, -1.45 - pitch * 0.8 - 0.12 * kick);
            p.set(BONE_ARM_R, RX, 0.12);
            p.set(BONE_FOREARM_R, RY, -0.08 - 0.1 * kick);
            p.set(BONE_ARM_L, RY, -0.95 - pitch * 0.5);
            p.set(BONE_ARM_L, RX, -0.3);
            p.set(BONE_FOREARM_L, RY, -0.95);
            p.set(BONE_THIGH_L, RX, 0.1);
            p.set(BONE_THIGH_R, RX, -0.1);
            p.set(BONE_THIGH_L, RY, -0.2);
            p.set(BONE_THIGH_R, RY, 0.22);
            p.set(BONE_SHIN_R, RY, 0.12);
            p.set(BONE_FOOT_L, RY, 0.2);
            p.set(BONE_FOOT_R, RY, -0.34);
            p.set(BONE_FOOT_L, RX, -0.1);
            p.set(BONE_FOOT_R, RX, 0.1);
            p.set(BONE_DISH, RZ, kTurn * f / 30);
        }));
    }
    return s;
}

// Scan: kept in the first sequence-group file. The head sweeps from side to
// side on top of the head-turn controller, and the dish spins twice.
model_writer::Sequence scan() {
    model_writer::Sequence s = make_sequence("scan", 15, 61);
    s.group = 1;
    s.anims.push_back(sample_animation(s.frame_count, [](int f, Frame& p) {
        double phase = kTurn * f / 60;
        p.set(BONE_HEAD, RZ, keyed(f, {{4, 0}, {14, 1.0}, {22, 1.0}, {36, -1.0}, {44, -1.0}, {56, 0}}));
        p.set(BONE_HEAD, RY, -0.12 + 0.04 * std::sin(phase * 3));
        p.set(BONE_CHEST, RZ, keyed(f, {{4, 0}, {14, 0.25}, {22, 0.25}, {36, -0.25}, {44, -0.25}, {56, 0}}));
        p.set(BONE_PELVIS, Z, -1.2);
        p.set(BONE_SHIN_L, RY, 0.1);
        p.set(BONE_SHIN_R, RY, 0.1);
        p.set(BONE_THIGH_L, RY, -0.05);
        p.set(BONE_THIGH_R, RY, -0.05);
        p.set(BONE_FOOT_L, RY, -0.05);
        p.set(BONE_FOOT_R, RY, -0.05);
        p.set(BONE_ARM_L, RX, 0.35);
        p.set(BONE_ARM_R, RX, -0.35);
        p.set(BONE_FOREARM_L, RY, -0.7);
        p.set(BONE_FOREARM_R, RY, -0.7);
        p.set(BONE_DISH, RZ, 2 * kTurn * f / 60);
    }));
    return s;
}

// Wave: the right arm raised to the side, the forearm waving three times.
model_writer::Sequence wave() {
    model_writer::Sequence s = make_sequence("wave", 20, 41);
    s.anims.push_back(sample_animation(s.frame_count, [](int f, Frame& p) {
        double phase = kTurn * f / 40;
        p.set(BONE_ARM_R, RX, -2.3 - 0.05 * std::sin(phase));
        p.set(BONE_ARM_R, RY, -0.25);
        p.set(BONE_FOREARM_R, RX, 0.35 + 0.45 * std::sin(phase * 3));
        p.set(BONE_ARM_L, RX, 0.12);
        p.set(BONE_FOREARM_L, RY, -0.3);
        p.set(BONE_CHEST, RX, 0.06);
        p.set(BONE_HEAD, RX, -0.14 + 0.04 * std::sin(phase * 3));
        p.set(BONE_HEAD, RZ, -0.35);
        p.set(BONE_PELVIS, Z, -0.5 + 0.5 * std::cos(phase * 3));
        p.set(BONE_DISH, RZ, kTurn * f / 40);
    }));
    return s;
}

}  // namespace

std::vector<V3> bone_rest_positions() {
    std::vector<V3> rest(BONE_COUNT);
    for (int i = 0; i < BONE_COUNT; ++i) {
        const BoneDef& b = kBones[i];
        V3 p = b.parent < 0 ? V3{} : rest[static_cast<std::size_t>(b.parent)];
        rest[static_cast<std::size_t>(i)] = {p.x + b.offset.x * kFigureScale, p.y + b.offset.y * kFigureScale,
                                             p.z + b.offset.z * kFigureScale};
    }
    return rest;
}

std::vector<model_writer::Bone> sample_bones() {
    std::vector<model_writer::Bone> bones;
    for (const BoneDef& def : kBones) {
        model_writer::Bone b;
        b.name = def.name;
        b.parent = def.parent;
        b.base = {float(def.offset.x * kFigureScale),
                  float(def.offset.y * kFigureScale),
                  float(def.offset.z * kFigureScale),
                  0,
                  0,
                  0};
        for (int c = 0; c < 6; ++c) b.scale[static_cast<std::size_t>(c)] = float(c < 3 ? kPositionStep : kRotationStep);
        bones.push_back(b);
    }
    bones[BONE_HEAD].controller_slot[RZ] = CTRL_HEAD_TURN;
    bones[BONE_DISH].controller_slot[RZ] = CTRL_DISH_SPIN;
    bones[BONE_DISH].controller_slot[Z] = CTRL_DISH_LIFT;
    return bones;
}

std::vector<model_writer::Controller> sample_controllers() {
    return {
        {mdl::CTL_TURN_Z, -90, 90, 0},
        {mdl::CTL_TURN_Z | mdl::CTL_WRAP, 0, 360, 1},
        {mdl::CTL_MOVE_Z, 0, float(8 * kFigureScale), 4},
    };
}

std::vector<model_writer::Sequence> sample_sequences() { return {idle(), walk(), aim(), scan(), wave()}; }

}  // namespace sample
