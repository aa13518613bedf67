// compute_pose: blending of up to four animations, motion flags, the
// sequence index guard and the bone hierarchy.
#include <gtest/gtest.h>

#include <cstring>

#include "pose_fixture.h"

namespace {

using posefix::kPi;

constexpr int kBones = 2;

// Animation a: every bone's channels hold two stored frames that differ per
// animation, bone and channel, so any mix-up of animations shows.
model_writer::Animation distinct_animation(int a) {
    model_writer::Animation anim;
    anim.bones.resize(kBones);
    for (int i = 0; i < kBones; ++i) {
        for (int c = 0; c < 3; ++c) {
            // For a = 1, i = 1, c = 2 the position run is 16, 20 and the rotation run 2, 10. At
            // the scales of blend_model one frame moves a position by 4 * 0.25 = 1 and turns an
            // angle by 8 * 0.01 = 0.08 radians, well above the 0.001 closeness bound, so
            // fractional frames do go through the slerp.
            std::int16_t v = std::int16_t(10 * a + 3 * i + c + 1);
            anim.bones[i][c] = model_writer::runs({{2, 2, {v, std::int16_t(v + 4)}}});
            std::int16_t r = std::int16_t(40 * a - 30 * c + 17 * i + 5);
            anim.bones[i][3 + c] = model_writer::runs({{2, 2, {r, std::int16_t(r + 8)}}});
        }
    }
    return anim;
}

// blend_count is what the sequence declares, stored is how many animations are written for it.
model_writer::Model blend_model(int blend_count, int stored, int motion_flags = 0) {
    model_writer::Model m;
    m.bones.push_back(posefix::bone(-1, {0.5f, 0, 0, 0, 0, 0}, {0.25f, 0.25f, 0.25f, 0.01f, 0.01f, 0.01f}));
    m.bones.push_back(posefix::bone(0, {0, 1, 0, 0, 0, 0.1f}, {0.25f, 0.25f, 0.25f, 0.01f, 0.01f, 0.01f}));
    std::vector<model_writer::Animation> anims;
    for (int a = 0; a < stored; ++a) anims.push_back(distinct_animation(a));
    model_writer::Sequence s = posefix::sequence(2, anims, blend_count);
    s.blend_type = {mdl::CTL_TURN_X, mdl::CTL_TURN_Y};
    s.blend_end = {90, 90};
    s.motion_flags = motion_flags;
    // Motion flags act on bone 1 only, which leaves bone 0 as the one that must keep its motion.
    s.motion_bone = 1;
    m.sequences.push_back(s);
    return m;
}

// Animation `anim` of sequence 0, decoded on its own.
void evaluate_alone(ModelInstance& m, int anim, float frame, PoseSet& out) {
    const mdl::SequenceRecord s = posefix::sequence_record(m, 0);
    // Size in bytes of one animation's channel records, the same layout that posefix::channels
    // steps through.
    const std::size_t stride = std::size_t(m.main_header().bone_count()) * mdl::AnimChannels::kSize;
    evaluate_sequence(m, out, s, anim_base(m, s) + anim * stride, frame);
}

// Rotations are compared up to sign, because a blend may end on the negated quaternion of the same
// rotation.
void expect_same_pose(const PoseSet& got, const PoseSet& want, int bones, float tol) {
    for (int i = 0; i < bones; ++i) {
        for (int c = 0; c < 3; ++c) EXPECT_NEAR(got.position[i][c], want.position[i][c], tol) << "bone " << i;
        EXPECT_TRUE(posefix::same_rotation(got.rotation[i], want.rotation[i], tol)) << "bone " << i;
    }
}

// Compares bytes, without tolerance: it holds only when both poses come from the same arithmetic
// on the same inputs.
bool same_transforms(int bones, const Mat34* a, const Mat34* b) {
    return std::memcmp(a, b, sizeof(Mat34) * std::size_t(bones)) == 0;
}

// evaluate_sequence works in stages over all bones; bone by bone it must
// give exactly what bone_rotation and bone_position give.
TEST(EvaluateSequence, MatchesBoneByBoneEvaluation) {
    model_writer::Model model = blend_model(4, 4);
    model.controllers.push_back({mdl::CTL_TURN_Y, 0, 90, 0});
    // Slot 4 is rotation angle 1, so the staged path also has to add a controller adjustment on an
    // animated channel.
    model.bones[1].controller_slot[4] = 0;
    ModelInstance m;
    ASSERT_NO_FATAL_FAILURE(posefix::load(m, model, "stages"));
    m.controller_setting[0] = 77;
    static PoseSet staged;
    for (float frame : {0.0f, 0.25f, 0.5f, -0.5f, 1.0f}) {
        for (int a = 0; a < 4; ++a) {
            SCOPED_TRACE(testing::Message() << "frame " << frame << " animation " << a);
            // Has to run before the calls below: evaluating the sequence brings m.adjust up to
            // date with the setting 77, and bone_rotation and bone_position are then handed that
            // array.
            evaluate_alone(m, a, frame, staged);
            // The sequence has two frames, so k is 1 only at frame 1.0, with frac 0. For -0.5, k
            // stays 0 and frac is -0.5, a step back from frame 0; rounding down would give k = -1,
            // before the start of the run.
            const int k = frame >= 1.0f ? 1 : 0;
            const double frac = double(frame) - k;
            for (int i = 0; i < kBones; ++i) {
                Quat q;
                Vec3 p;
                const mdl::AnimChannels ch = posefix::channels(m, 0, a, i);
                bone_rotation(k, frac, posefix::bone_record(m, i), ch, m.adjust, q);
                bone_position(k, frac, posefix::bone_record(m, i), ch, m.adjust, p);
                EXPECT_EQ(std::memcmp(&q, &staged.rotation[i], sizeof q), 0) << "bone " << i;
                EXPECT_EQ(std::memcmp(&p, &staged.position[i], sizeof p), 0) << "bone " << i;
            }
        }
    }
}

// The first setting blends within the pairs 0, 1 and 2, 3; the second blends between the two
// pairs. At 0 or 255 each weight is 0 or 1, so a single animation remains: settings 0, 255 pick
// the first of the second pair, animation 2.
TEST(PoseBlending, FourWayCornersGiveTheFourAnimations) {
    ModelInstance m;
    ASSERT_NO_FATAL_FAILURE(posefix::load(m, blend_model(4, 4), "blend4"));
    m.frame = 0.5f;
    static PoseSet alone;
    struct Case {
        std::uint8_t s0, s1;
        int anim;
    } cases[] = {{0, 0, 0}, {255, 0, 1}, {0, 255, 2}, {255, 255, 3}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "settings " << int(c.s0) << ", " << int(c.s1));
        m.blend_setting[0] = c.s0;
        m.blend_setting[1] = c.s1;
        m.compute_pose();
        static PoseSet blended;
        // The blended result lands in set 0, in place of animation 0's own pose.
        blended = m.pose.pose_sets[0];
        evaluate_alone(m, c.anim, m.frame, alone);
        expect_same_pose(blended, alone, kBones, 1e-5f);
    }
}

TEST(PoseBlending, TwoWayBlendIgnoresTheSecondSetting) {
    // Three stored animations blend like two.
    for (int count : {2, 3}) {
        SCOPED_TRACE(testing::Message() << "blend_count " << count);
        ModelInstance m;
        ASSERT_NO_FATAL_FAILURE(posefix::load(m, blend_model(count, count), "blend2"));
        m.frame = 0.25f;
        static PoseSet first, second;
        evaluate_alone(m, 0, m.frame, first);
        evaluate_alone(m, 1, m.frame, second);

        m.blend_setting[0] = 51;  // t = 0.2
        m.blend_setting[1] = 0;
        m.compute_pose();
        static Mat34 reference[mdl::kMaxBones];
        std::memcpy(reference, m.pose.bone_transform, sizeof reference);
        for (int i = 0; i < kBones; ++i) {
            for (int c = 0; c < 3; ++c) {
                EXPECT_NEAR(m.pose.pose_sets[0].position[i][c], 0.8 * first.position[i][c] + 0.2 * second.position[i][c],
                            1e-5);
            }
            // quat_slerp gets a copy, so that second stays as decoded for the comparison at the
            // end of the loop.
            Quat q = second.rotation[i], want;
            quat_slerp(first.rotation[i], q, 0.2, want);
            EXPECT_TRUE(posefix::same_rotation(m.pose.pose_sets[0].rotation[i], want, 1e-6f)) << "bone " << i;
        }

        m.blend_setting[1] = 255;
        m.compute_pose();
        // An exact match is expected: the second setting must not enter the arithmetic at all, not
        // even with a tiny weight.
        EXPECT_TRUE(same_transforms(kBones, m.pose.bone_transform, reference));

        m.blend_setting[0] = 255;
        m.compute_pose();
        expect_same_pose(m.pose.pose_sets[0], second, kBones, 1e-5f);
    }
}

TEST(PoseBlending, SingleAnimationLeavesTheOtherSetsAlone) {
    ModelInstance m;
    ASSERT_NO_FATAL_FAILURE(posefix::load(m, blend_model(1, 1), "blend1"));
    // Any decoding into the unused sets would disturb this byte pattern and show in the comparison
    // at the end. Set 0 is left out because the single animation is decoded there.
    for (int s = 1; s < kPoseSetCount; ++s) std::memset(&m.pose.pose_sets[s], 0x5A, sizeof(PoseSet));
    static PoseSet marked;
    std::memset(&marked, 0x5A, sizeof marked);

    m.frame = 0.5f;
    m.compute_pose();
    static Mat34 reference[mdl::kMaxBones];
    std::memcpy(reference, m.pose.bone_transform, sizeof reference);
    // The reference was taken before these were set; with one animation there is nothing to blend,
    // so the transforms must stay identical to the byte.
    m.blend_setting[0] = 200;
    m.blend_setting[1] = 100;
    m.compute_pose();
    EXPECT_TRUE(same_transforms(kBones, m.pose.bone_transform, reference));
    for (int s = 1; s < kPoseSetCount; ++s) EXPECT_EQ(std::memcmp(&m.pose.pose_sets[s], &marked, sizeof marked), 0) << s;
}

TEST(PoseBlending, MotionFlagsApplyToEveryAnimationBeforeBlending) {
    ModelInstance m;
    ASSERT_NO_FATAL_FAILURE(posefix::load(m, blend_model(2, 2, mdl::MOTION_X | mdl::MOTION_Y), "motion"));
    m.frame = 0.5f;
    m.blend_setting[0] = 128;
    m.compute_pose();
    // Set 1 still holds animation 1 after the blend, so both inputs can be checked. Bone 1 has a
    // base y of 1, so a zero there shows that the base is cleared along with the animated part.
    // Were only set 0 cleared, animation 1's x of 16 * 0.25 = 4 would leak into the blend at about
    // half weight.
    for (int s = 0; s < 2; ++s) {
        SCOPED_TRACE(s);
        EXPECT_EQ(m.pose.pose_sets[s].position[1][0], 0.0f);
        EXPECT_EQ(m.pose.pose_sets[s].position[1][1], 0.0f);
        EXPECT_NE(m.pose.pose_sets[s].position[1][2], 0.0f);
        EXPECT_NE(m.pose.pose_sets[s].position[0][0], 0.0f);  // other bones keep their motion
    }
}

TEST(ComputePose, OutOfRangeSequenceFallsBackToTheFirst) {
    model_writer::Model model = blend_model(1, 1);
    model_writer::Sequence other = model.sequences[0];
    // Same sequence settings, other channel data: only the choice of sequence can make the poses
    // differ.
    other.anims = {distinct_animation(2)};
    model.sequences.push_back(other);
    ModelInstance m;
    ASSERT_NO_FATAL_FAILURE(posefix::load(m, model, "sequences"));
    m.frame = 0.5f;

    m.sequence = 0;
    m.compute_pose();
    static Mat34 first[mdl::kMaxBones];
    std::memcpy(first, m.pose.bone_transform, sizeof first);

    m.sequence = 1;
    m.compute_pose();
    EXPECT_EQ(m.sequence, 1);
    // The two sequences must pose differently, or the fallback check below would prove nothing.
    EXPECT_FALSE(same_transforms(kBones, m.pose.bone_transform, first));

    // 2 is the first index past the two sequences, the tightest case for the upper bound.
    for (std::int32_t bad : {2, 7, -1}) {
        SCOPED_TRACE(bad);
        m.sequence = bad;
        m.compute_pose();
        // The guard writes the corrected index back to the instance, besides posing with sequence
        // 0.
        EXPECT_EQ(m.sequence, 0);
        EXPECT_TRUE(same_transforms(kBones, m.pose.bone_transform, first));
    }
}

TEST(ComputePose, HierarchyComposesParentsFirst) {
    // Bone 0: a quarter turn about z at (1, 2, 3). Bone 1, child of 0: a
    // quarter turn about x at (10, 0, 0). Bone 2, child of 1: (0, 5, 0).
    // Bone 3, child of 0: (0, 0, 1). No channel is animated.
    model_writer::Model model;
    // Base values are x, y, z and then the angles about x, y and z. Each parent has a lower index
    // than its children, so one pass in index order finds the parent's transform already composed.
    model.bones.push_back(posefix::bone(-1, {1, 2, 3, 0, 0, float(kPi / 2)}));
    model.bones.push_back(posefix::bone(0, {10, 0, 0, float(kPi / 2), 0, 0}));
    model.bones.push_back(posefix::bone(1, {0, 5, 0, 0, 0, 0}));
    model.bones.push_back(posefix::bone(0, {0, 0, 1, 0, 0, 0}));
    model_writer::Animation still;
    still.bones.resize(4);
    model.sequences.push_back(posefix::sequence(3, {still}));
    ModelInstance m;
    ASSERT_NO_FATAL_FAILURE(posefix::load(m, model, "hierarchy"));
    // Halfway between two frames; channels without data must still give their base values there.
    m.frame = 1.5f;
    m.compute_pose();

    const float expected[4][3][4] = {
        {{0, -1, 0, 1}, {1, 0, 0, 2}, {0, 0, 1, 3}},
        // Rz * Rx; R0 * (10, 0, 0) + (1, 2, 3)
        {{0, 0, 1, 1}, {1, 0, 0, 12}, {0, 1, 0, 3}},
        // R1 * (0, 5, 0) + (1, 12, 3)
        {{0, 0, 1, 1}, {1, 0, 0, 12}, {0, 1, 0, 8}},
        // R0 * (0, 0, 1) + (1, 2, 3)
        {{0, -1, 0, 1}, {1, 0, 0, 2}, {0, 0, 1, 4}},
    };
    // A tolerance is needed because float(kPi / 2) is not exactly a quarter turn, so the expected
    // zeros come out as tiny values. For bone 2, R1 turns (0, 5, 0) into (0, 0, 5), which moves it
    // from (1, 12, 3) to (1, 12, 8).
    for (int b = 0; b < 4; ++b)
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 4; ++c) EXPECT_NEAR(m.pose.bone_transform[b][r][c], expected[b][r][c], 1e-5) << b << r << c;
}

}  // namespace
