// The sample figure's skeleton, controllers and sequences.
//
// The figure is z-up, faces +x (its left is +y) and stands on a pedestal
// whose top is z = 0. Bones carry no rest rotation; animated angles are in
// radians and stored as int16 multiples of kRotationStep.
#pragma once

#include <vector>

#include "tools/model_writer/model_writer.h"
#include "tools/sample/sample_geometry.h"

namespace sample {

enum BoneId {
    BONE_BASE,
    BONE_PELVIS,
    BONE_WAIST,
    BONE_CHEST,
    BONE_HEAD,
    BONE_ARM_L,
    BONE_FOREARM_L,
    BONE_HAND_L,
    BONE_ARM_R,
    BONE_FOREARM_R,
    BONE_HAND_R,
    BONE_THIGH_L,
    BONE_SHIN_L,
    BONE_FOOT_L,
    BONE_THIGH_R,
    BONE_SHIN_R,
    BONE_FOOT_R,
    BONE_DISH,
    BONE_COUNT
};

// Shapes and offsets are authored at a 126-unit figure and scaled down so
// the head clears the viewer's information window in the start view.
constexpr double kFigureScale = 0.86;

constexpr double kRotationStep = 0.0005;  // radians per stored unit: +-16 rad
constexpr double kPositionStep = 0.01;    // model units per stored unit

std::vector<model_writer::Bone> sample_bones();
// Rest position of every bone in model space.
std::vector<V3> bone_rest_positions();
std::vector<model_writer::Controller> sample_controllers();
std::vector<model_writer::Sequence> sample_sequences();

}  // namespace sample
