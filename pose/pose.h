// Pose evaluation: the bone transforms of the current sequence and frame.
#pragma once

#include "model/model_format.h"
#include "pose/math3d.h"

// Bone i's transform from bone space to model space, filled by
// ModelInstance::compute_pose for bones 0 .. bone_count - 1.
extern Mat34 bone_transform[mdl::kMaxBones];
