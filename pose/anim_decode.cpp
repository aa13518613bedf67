// Run-length decoding of bone channels.
//
// A stream is a chain of runs: a header entry (valid, total) and `valid`
// int16 values; frames past `valid` hold the last value. Loading walked every
// stream over every frame of its sequence (and the successor read), so these
// loops run unchecked.
#include <cstddef>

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

}  // namespace

void rotation_angles(int k, mdl::BoneRecord bone, mdl::AnimChannels channels, const float* adjust, Vec3& a,
                     Vec3& b) {
    for (int j = 0; j < 3; ++j) {
        const int c = 3 + j;
        double this_angle = bone.base(c);
        double next_angle = this_angle;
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
            this_angle += t * scale;
            next_angle += n * scale;
        }
        if (std::int32_t slot = bone.controller_slot(c); slot != -1) {
            this_angle += adjust[slot];
            next_angle += adjust[slot];
        }
        a[j] = float(this_angle);
        b[j] = float(next_angle);
    }
}

void rotation_between(const Vec3& a, const Vec3& b, double frac, Quat& out) {
    if (vec_close(a, b)) {
        euler_to_quat(a, out);
        return;
    }
    Quat p, q;
    euler_to_quat(a, p);
    euler_to_quat(b, q);
    quat_slerp(p, q, frac, out);
}

void bone_rotation(int k, double frac, mdl::BoneRecord bone, mdl::AnimChannels channels, const float* adjust,
                   Quat& out) {
    Vec3 a, b;
    rotation_angles(k, bone, channels, adjust, a, b);
    rotation_between(a, b, frac, out);
}

void bone_position(int k, double frac, mdl::BoneRecord bone, mdl::AnimChannels channels, const float* adjust,
                   Vec3& out) {
    for (int j = 0; j < 3; ++j) {
        double p = bone.base(j);
        if (std::uint16_t offset = channels.channel_offset(j)) {
            int kk = k;
            const std::uint8_t* run = find_run(channels.at + offset, kk);
            AnimValue header{run};
            const int valid = header.valid();
            const int total = header.total();
            const double scale = bone.scale(j);
            if (valid > kk + 1) {
                p += ((1.0 - frac) * run_value(run, kk) + frac * run_value(run, kk + 1)) * scale;
            } else if (valid == kk + 1) {
                // The last stored value holds for the whole frame, even when
                // the next frame starts a new run.
                p += run_value(run, kk) * scale;
            } else if (total > kk + 1) {
                p += run_value(run, valid - 1) * scale;
            } else {
                p += ((1.0 - frac) * run_value(run, valid - 1) + frac * run_value(run, valid + 1)) * scale;
            }
        }
        if (std::int32_t slot = bone.controller_slot(j); slot != -1) p += adjust[slot];
        out[j] = float(p);
    }
}
