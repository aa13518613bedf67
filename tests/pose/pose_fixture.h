// Small models for the pose tests, built by the model writer and loaded the
// way the viewer loads them (validation included, no texture upload).
#pragma once

#include <array>
#include <string>

#include "model/model_format.h"
#include "pose/model_instance.h"
#include "pose/pose.h"
#include "tools/model_writer/model_writer.h"

namespace posefix {

constexpr double kPi = 3.14159265358979323846;
constexpr double kDegree = kPi / 180.0;

// A bone without animation: base values, scale 1 unless given.
model_writer::Bone bone(int parent, std::array<float, 6> base = {}, std::array<float, 6> scale = {1, 1, 1, 1, 1, 1});

// One sequence of `frame_count` frames at 10 fps with the given animations.
model_writer::Sequence sequence(int frame_count, std::vector<model_writer::Animation> anims, int blend_count = 1);

// Writes the model under `name` in the test's temporary directory and loads
// it into `m`; fails the test when loading reports a fault.
void load(ModelInstance& m, const model_writer::Model& model, const std::string& name);

mdl::SequenceRecord sequence_record(const ModelInstance& m, int index);
mdl::BoneRecord bone_record(const ModelInstance& m, int index);
// The AnimChannels record of `bone` in animation `anim` of sequence `seq`.
mdl::AnimChannels channels(const ModelInstance& m, int seq, int anim, int bone);

// The same rotation: q or -q, within tol per component.
bool same_rotation(const Quat& a, const Quat& b, float tol);

}  // namespace posefix
