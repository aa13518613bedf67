// Pose evaluation of the current sequence: decoding up to four animations,
// blending them and composing the bone hierarchy.
#include "pose/pose.h"

#include <cmath>
#include <cstddef>

#include "pose/model_instance.h"

PoseSet pose_sets[kPoseSetCount];
Mat34 bone_transform[mdl::kMaxBones];

namespace {

// Decoded rotation angles of every bone at the frame and at its successor.
Vec3 frame_angles[mdl::kMaxBones];
Vec3 next_angles[mdl::kMaxBones];

struct FramePosition {
    int k;
    double frac;
};

// k = trunc(frame), frac = frame - k. A frame in (-1, 0) gives k = 0 and a
// negative frac, a short extrapolation back from frame 0. At or below -1 the
// truncation would be a negative frame, which lies before the first run of
// every stream: keep k = 0 and the fraction, so the pose stays that short
// extrapolation. The range test also keeps NaN and huge values away from the
// integer conversion.
FramePosition split_frame(float frame) {
    const double f = frame;
    const double whole = std::trunc(f);
    if (!(f > -1.0 && f < 2147483647.0)) return {0, f - whole};
    return {int(whole), f - whole};
}

inline const std::uint8_t* bone_records(const ModelInstance& model) {
    return model.header.data() + model.main_header().bone_offset();
}

}  // namespace

const std::uint8_t* anim_base(const ModelInstance& model, mdl::SequenceRecord s) {
    const std::int32_t group = s.group();
    if (group == 0) {
        const mdl::ModelHeader h = model.main_header();
        const mdl::GroupRecord g0{model.header.data() + h.group_offset()};
        return model.header.data() + g0.data_offset() + s.anim_offset();
    }
    return model.group_data[group].data() + s.anim_offset();
}

void evaluate_sequence(ModelInstance& model, PoseSet& pose, mdl::SequenceRecord s, const std::uint8_t* data,
                       float frame) {
    const FramePosition at = split_frame(frame);
    model.compute_adjust();

    const int bone_count = model.main_header().bone_count();
    const std::uint8_t* bones = bone_records(model);
    // Two passes, with the same result as bone_rotation and bone_position
    // per bone: the branchy decoding first, then the conversions, whose
    // trigonometry then runs back to back.
    for (int i = 0; i < bone_count; ++i) {
        const mdl::BoneRecord bone{bones + std::size_t(i) * mdl::BoneRecord::kSize};
        const mdl::AnimChannels channels{data + std::size_t(i) * mdl::AnimChannels::kSize};
        rotation_angles(at.k, bone, channels, model.adjust, frame_angles[i], next_angles[i]);
        bone_position(at.k, at.frac, bone, channels, model.adjust, pose.position[i]);
    }
    for (int i = 0; i < bone_count; ++i) rotation_between(frame_angles[i], next_angles[i], at.frac, pose.rotation[i]);

    // The motion bone's travel is zeroed before blending, so every animation
    // of the sequence loses it alike.
    const std::int32_t flags = s.motion_flags();
    if (flags & (mdl::MOTION_X | mdl::MOTION_Y | mdl::MOTION_Z)) {
        Vec3& p = pose.position[s.motion_bone()];
        if (flags & mdl::MOTION_X) p[0] = 0.0f;
        if (flags & mdl::MOTION_Y) p[1] = 0.0f;
        if (flags & mdl::MOTION_Z) p[2] = 0.0f;
    }
}

void blend_poses(PoseSet& p, PoseSet& q, double t, int bone_count) {
    if (t < 0.0) {
        t = 0.0;
    } else if (t > 1.0) {
        t = 1.0;
    }
    const double s = 1.0 - t;
    for (int i = 0; i < bone_count; ++i) {
        Quat r;
        quat_slerp(p.rotation[i], q.rotation[i], t, r);
        p.rotation[i] = r;
        for (int c = 0; c < 3; ++c) p.position[i][c] = float(p.position[i][c] * s + q.position[i][c] * t);
    }
}

void ModelInstance::compute_pose() {
    const mdl::ModelHeader h = main_header();
    // Unsigned, so a negative index counts as out of range as well.
    if (std::uint32_t(sequence) >= std::uint32_t(h.sequence_count())) sequence = 0;
    const mdl::SequenceRecord s{header.data() + h.sequence_offset() +
                                std::size_t(sequence) * mdl::SequenceRecord::kSize};
    const int bone_count = h.bone_count();
    const std::size_t stride = std::size_t(bone_count) * mdl::AnimChannels::kSize;

    PoseSet& s1 = pose_sets[0];
    const std::uint8_t* data = anim_base(*this, s);
    evaluate_sequence(*this, s1, s, data, frame);

    const std::int32_t blend_count = s.blend_count();
    if (blend_count > 1) {
        PoseSet& s2 = pose_sets[1];
        data += stride;
        evaluate_sequence(*this, s2, s, data, frame);
        blend_poses(s1, s2, blend_setting[0] / 255.0, bone_count);
        // Three or more than four animations blend only the first two.
        if (blend_count == 4) {
            PoseSet& s3 = pose_sets[2];
            PoseSet& s4 = pose_sets[3];
            data += stride;
            evaluate_sequence(*this, s3, s, data, frame);
            data += stride;
            evaluate_sequence(*this, s4, s, data, frame);
            blend_poses(s3, s4, blend_setting[0] / 255.0, bone_count);
            blend_poses(s1, s3, blend_setting[1] / 255.0, bone_count);
        }
    }

    // Parents come before their children, so one forward pass composes the
    // hierarchy.
    const std::uint8_t* bones = header.data() + h.bone_offset();
    for (int i = 0; i < bone_count; ++i) {
        Mat34 local;
        quat_to_matrix(s1.rotation[i], local);
        for (int r = 0; r < 3; ++r) local[r][3] = s1.position[i][r];
        const std::int32_t parent = mdl::BoneRecord{bones + std::size_t(i) * mdl::BoneRecord::kSize}.parent();
        if (parent == -1) {
            bone_transform[i] = local;
        } else {
            mat_compose(bone_transform[parent], local, bone_transform[i]);
        }
    }
}
