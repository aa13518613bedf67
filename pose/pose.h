// Pose evaluation: the bone transforms of the current sequence and frame.
//
// Three jobs over fixed arrays of the instance's PoseContext: decoding one
// animation into a local pose per bone (evaluate_sequence), blending local
// poses (blend_poses), and composing the hierarchy into bone_transform
// (ModelInstance::compute_pose). Every offset and index read here was checked
// when the model was loaded, so nothing is checked again and nothing is
// allocated.
#pragma once

#include <cstdint>

#include "model/model_format.h"
#include "pose/math3d.h"

struct ModelInstance;

// The local pose of every bone for one animation of a sequence.
struct PoseSet {
    Vec3 position[mdl::kMaxBones];
    Quat rotation[mdl::kMaxBones];
};

constexpr int kPoseSetCount = 4;

// Everything pose evaluation writes, held by the instance (allocated with
// it, so evaluating allocates nothing) and reset by making a new one.
struct PoseContext {
    // One pose set per animation of a 4-way blended sequence, S1 .. S4 in
    // that order; S1 also receives the blended result.
    PoseSet pose_sets[kPoseSetCount] = {};

    // Bone i's transform from bone space to model space, filled by
    // ModelInstance::compute_pose for bones 0 .. bone_count - 1.
    Mat34 bone_transform[mdl::kMaxBones] = {};

    // Stages of evaluate_sequence: every bone's rotation angles at the frame
    // and at its successor, whether they are close, and their quaternions.
    Vec3 frame_angles[mdl::kMaxBones] = {};
    Vec3 next_angles[mdl::kMaxBones] = {};
    bool angles_close[mdl::kMaxBones] = {};
    Quat frame_quats[mdl::kMaxBones] = {};
    Quat next_quats[mdl::kMaxBones] = {};
};

// Start of a sequence's animation data: the AnimChannels array of its first
// animation, in the main file or in the sequence's group file.
const std::uint8_t* anim_base(const ModelInstance& model, mdl::SequenceRecord s);

// Local pose of every bone for the animation whose AnimChannels array starts
// at `data`, at `frame`, with the model's decode scratch (model.pose).
// Refreshes the model's controller adjustments first.
void evaluate_sequence(ModelInstance& model, PoseSet& pose, mdl::SequenceRecord s, const std::uint8_t* data,
                       float frame);

// The rotation angles of one bone at integer frame k (a) and at its successor
// (b), controller adjustments included. `adjust` is the model's adjust array.
void rotation_angles(int k, mdl::BoneRecord bone, mdl::AnimChannels channels, const float* adjust, Vec3& a,
                     Vec3& b);

// One bone's local rotation and position at integer frame k plus frac. The
// rotation is that of the frame's angles when they are close to the
// successor's, else the slerp between the two angle sets' quaternions.
void bone_rotation(int k, double frac, mdl::BoneRecord bone, mdl::AnimChannels channels, const float* adjust,
                   Quat& out);
void bone_position(int k, double frac, mdl::BoneRecord bone, mdl::AnimChannels channels, const float* adjust,
                   Vec3& out);

// Blends q into p by t (clamped to [0, 1]) for bones 0 .. bone_count - 1. The
// slerp may negate rotations of q in place.
void blend_poses(PoseSet& p, PoseSet& q, double t, int bone_count);
