// Pose evaluation of the current sequence: decoding up to four animations,
// blending them and composing the bone hierarchy.
#include "pose/pose.h"

#include <cstddef>

#include "model/model_rules.h"
#include "pose/model_instance.h"

// The offset comes from the main file's header and record even when the data itself lies in a
// group's buffer.
const std::uint8_t* anim_base(const ModelInstance& model, mdl::SequenceRecord s) {
    const std::int32_t group = s.group();
    const mdl::FileBuffer& buf = group == 0 ? model.header : model.group_data[group];
    return buf.data() + mdl::sequence_anim_start(model.header.data(), s);
}

// The result replaces p, so a caller can feed it straight into another blend; rotations take the
// spherical path and positions a straight line.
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
        // With t = 0.25, coordinates 0 and 8 give 0 * 0.75 + 8 * 0.25 = 2.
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
    // Each animation holds one AnimChannels entry per bone, so adding the stride moves data to the
    // same sequence's next animation.
    const std::size_t stride = std::size_t(bone_count) * mdl::AnimChannels::kSize;

    PoseSet* pose_sets = pose.pose_sets;
    Mat34* bone_transform = pose.bone_transform;
    PoseSet& s1 = pose_sets[0];
    const std::uint8_t* data = anim_base(*this, s);
    evaluate_sequence(*this, s1, s, data, frame);

    const int animations = mdl::sequence_animation_count(s);
    if (animations > 1) {
        PoseSet& s2 = pose_sets[1];
        data += stride;
        evaluate_sequence(*this, s2, s, data, frame);
        // Setting 0 keeps s1, 255 gives exactly s2, and 51 gives t = 0.2.
        blend_poses(s1, s2, blend_setting[0] / 255.0, bone_count);
        if (animations == 4) {
            PoseSet& s3 = pose_sets[2];
            PoseSet& s4 = pose_sets[3];
            data += stride;
            evaluate_sequence(*this, s3, s, data, frame);
            data += stride;
            evaluate_sequence(*this, s4, s, data, frame);
            blend_poses(s3, s4, blend_setting[0] / 255.0, bone_count);
            // Runs last because s1 and s3 must already hold their pairs' blends along axis 0; axis
            // 1 then mixes those two results.
            blend_poses(s1, s3, blend_setting[1] / 255.0, bone_count);
        }
    }

    // Parents come before their children, so one forward pass composes the
    // hierarchy.
    const std::uint8_t* bones = header.data() + h.bone_offset();
    for (int i = 0; i < bone_count; ++i) {
        Mat34 local;
        quat_to_matrix(s1.rotation[i], local);
        // quat_to_matrix leaves column 3 unset in this uninitialised matrix, so the translation
        // must be filled before local is used.
        for (int r = 0; r < 3; ++r) local[r][3] = s1.position[i][r];
        const std::int32_t parent = mdl::BoneRecord{bones + std::size_t(i) * mdl::BoneRecord::kSize}.parent();
        if (parent == -1) {
            bone_transform[i] = local;
        } else {
            // mat_compose writes its output while still reading its inputs, so parent must differ
            // from i; the parent's entry must also be final by now.
            mat_compose(bone_transform[parent], local, bone_transform[i]);
        }
    }
}
