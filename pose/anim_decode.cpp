// Run-length decoding of bone channels, and the evaluation of one animation
// of a sequence into a local pose per bone.
//
// A stream is a chain of runs: a header entry (valid, total) and `valid`
// int16 values; frames past `valid` hold the last value. Loading walked every
// stream over every frame of its sequence (and the successor read), so these
// loops run unchecked.
#include <cmath>
#include <cstddef>

#include "pose/model_instance.h"
#include "pose/pose.h"

namespace {

using mdl::AnimValue;

constexpr std::size_t kEntry = AnimValue::kSize;

// Steps to the run that covers frame k of the stream; k becomes the frame
// within that run.
inline const std::uint8_t* find_run(const std::uint8_t* run, int& k) {
    for (;;) {
        AnimValue header{run};
        int total = header.total();
        if (total > k) return run;
        k -= total;
        run += (std::size_t(header.valid()) + 1) * kEntry;
    }
}

// Value i of a run, counted from 0; i = valid is the next run's header and
// i = valid + 1 the next run's first value.
inline int run_value(const std::uint8_t* run, int i) {
    return AnimValue{run + (std::ptrdiff_t(i) + 1) * std::ptrdiff_t(kEntry)}.value();
}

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

}  // namespace

void rotation_angles(int k, mdl::BoneRecord bone, mdl::AnimChannels channels, const float* adjust, Vec3& a,
                     Vec3& b) {
    // a and b are float32 Vec3s written in two steps: base + value * scale,
    // then the adjustment added to the stored value. Each step rounds; one
    // rounding at the end differs by an ulp, enough to cross the 0.001 bound
    // of vec_close.
    for (int j = 0; j < 3; ++j) {
        const int c = 3 + j;
        float this_angle = bone.base(c);
        float next_angle = this_angle;
        if (std::uint16_t offset = channels.channel_offset(c)) {
            int kk = k;
            const std::uint8_t* run = find_run(channels.at + offset, kk);
            AnimValue header{run};
            const int valid = header.valid();
            const int total = header.total();
            int t, n;
            // Unlike positions, a rotation at the last stored value of a
            // full run turns toward the next run's first value.
            if (valid > kk) {
                t = run_value(run, kk);
                if (valid > kk + 1) {
                    n = run_value(run, kk + 1);
                } else {
                    n = total > kk + 1 ? t : run_value(run, valid + 1);
                }
            } else {
                t = run_value(run, valid - 1);
                n = total > kk + 1 ? t : run_value(run, valid + 1);
            }
            const double scale = bone.scale(c);
            this_angle = float(this_angle + t * scale);
            next_angle = float(next_angle + n * scale);
        }
        if (std::int32_t slot = bone.controller_slot(c); slot != -1) {
            this_angle = float(double(this_angle) + adjust[slot]);
            next_angle = float(double(next_angle) + adjust[slot]);
        }
        a[j] = this_angle;
        b[j] = next_angle;
    }
}

void bone_rotation(int k, double frac, mdl::BoneRecord bone, mdl::AnimChannels channels, const float* adjust,
                   Quat& out) {
    Vec3 a, b;
    rotation_angles(k, bone, channels, adjust, a, b);
    if (vec_close(a, b)) {
        euler_to_quat(a, out);
        return;
    }
    Quat p, q;
    euler_to_quat(a, p);
    euler_to_quat(b, q);
    quat_slerp(p, q, frac, out);
}

void bone_position(int k, double frac, mdl::BoneRecord bone, mdl::AnimChannels channels, const float* adjust,
                   Vec3& out) {
    // p is a float32 Vec3 component, stored after each addition (base, then
    // the scaled value, then the adjustment), as in rotation_angles.
    for (int j = 0; j < 3; ++j) {
        float p = bone.base(j);
        if (std::uint16_t offset = channels.channel_offset(j)) {
            int kk = k;
            const std::uint8_t* run = find_run(channels.at + offset, kk);
            AnimValue header{run};
            const int valid = header.valid();
            const int total = header.total();
            const double scale = bone.scale(j);
            double step;
            if (valid > kk + 1) {
                step = ((1.0 - frac) * run_value(run, kk) + frac * run_value(run, kk + 1)) * scale;
            } else if (valid == kk + 1) {
                // The last stored value holds for the whole frame, even when
                // the next frame starts a new run.
                step = run_value(run, kk) * scale;
            } else if (total > kk + 1) {
                step = run_value(run, valid - 1) * scale;
            } else {
                step = ((1.0 - frac) * run_value(run, valid - 1) + frac * run_value(run, valid + 1)) * scale;
            }
            p = float(p + step);
        }
        if (std::int32_t slot = bone.controller_slot(j); slot != -1) p = float(double(p) + adjust[slot]);
        out[j] = p;
    }
}

void evaluate_sequence(ModelInstance& model, PoseSet& pose, mdl::SequenceRecord s, const std::uint8_t* data,
                       float frame) {
    FramePosition at = split_frame(frame);
    // Loading walked every stream up to the sequence's last frame. advance
    // keeps the frame below it, but a tool may set any frame, and a huge fps
    // leaves advance's remainder imprecise: read the last frame then rather
    // than past the data.
    const int last_frame = s.frame_count() > 1 ? s.frame_count() - 1 : 0;
    if (at.k > last_frame) at.k = last_frame;
    model.compute_adjust();

    const int bone_count = model.main_header().bone_count();
    const std::uint8_t* bones = model.header.data() + model.main_header().bone_offset();
    Vec3* frame_angles = model.pose.frame_angles;
    Vec3* next_angles = model.pose.next_angles;
    bool* angles_close = model.pose.angles_close;
    Quat* frame_quats = model.pose.frame_quats;
    Quat* next_quats = model.pose.next_quats;
    // What bone_rotation and bone_position do per bone, in stages over all
    // bones: the branchy decoding, then the Euler conversions, then the
    // slerps. Each stage's trigonometry runs back to back, which measured a
    // few percent faster; the results are the same.
    for (int i = 0; i < bone_count; ++i) {
        const mdl::BoneRecord bone{bones + std::size_t(i) * mdl::BoneRecord::kSize};
        const mdl::AnimChannels channels{data + std::size_t(i) * mdl::AnimChannels::kSize};
        rotation_angles(at.k, bone, channels, model.adjust, frame_angles[i], next_angles[i]);
        bone_position(at.k, at.frac, bone, channels, model.adjust, pose.position[i]);
    }
    for (int i = 0; i < bone_count; ++i) {
        angles_close[i] = vec_close(frame_angles[i], next_angles[i]);
        euler_to_quat(frame_angles[i], frame_quats[i]);
        if (!angles_close[i]) euler_to_quat(next_angles[i], next_quats[i]);
    }
    for (int i = 0; i < bone_count; ++i) {
        if (angles_close[i]) {
            pose.rotation[i] = frame_quats[i];
        } else {
            quat_slerp(frame_quats[i], next_quats[i], at.frac, pose.rotation[i]);
        }
    }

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
