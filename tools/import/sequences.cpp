// Animations as sequences: every bone's local transform sampled at each
// whole frame and stored as the format's six channels, each channel as
// base + scale x a 16-bit value, the values in runs.
#include <algorithm>
#include <cmath>

#include "tools/import/import_model.h"

namespace gltf_import {

namespace {

constexpr std::size_t kSequenceNameBytes = 31;
constexpr double kMaxFrames = 1e6;
constexpr double kValueSteps = 32767;  // a channel spans -32767 .. 32767 steps about its base
// A channel that moves less than this (times the model's size for
// positions) over every sequence is stored as its base alone.
constexpr double kStill = 1e-7;

struct SampledSequence {
    std::string name;
    double fps = 30;
    int frames = 1;
    std::vector<std::vector<BoneLocal>> frame_bones;  // [frame][bone]
};

bool sample(const tinygltf::Model& m, const SceneGraph& g, const Clip* clip, const Rig& rig, double fps,
            SampledSequence& out, std::string& error) {
    const std::vector<std::array<double, 3>> rest_angles = [&] {
        std::vector<std::array<double, 3>> a;
        for (const auto& r : rig.rest) a.push_back({r[3], r[4], r[5]});
        return a;
    }();
    if (!clip) {
        out.name = "rest";
        out.fps = fps;
        out.frames = 1;
        out.frame_bones.emplace_back();
        return bone_locals(m, rig, g.rest, rest_angles, "at rest", out.frame_bones.back(), error);
    }
    out.name = cut_name(clip->name.empty() ? "animation " + std::to_string(clip->index) : clip->name, kSequenceNameBytes);
    out.fps = clip->fps > 0 ? clip->fps : fps;
    const double span = clip->duration * out.fps;
    if (clip->frames == 0 && !(span < kMaxFrames)) {
        error = object_name("animation", clip->index, clip->name) + " lasts " + std::to_string(clip->duration) +
                " s, over a million frames at " + std::to_string(out.fps) + " fps";
        return false;
    }
    // Enough frames that the last reaches the end of the animation.
    out.frames = clip->frames > 0 ? clip->frames : int(std::ceil(span - 1e-4)) + 1;
    std::vector<Trs> local;
    std::vector<std::array<double, 3>> near = rest_angles;
    for (int k = 0; k < out.frames; ++k) {
        // Key times are float32 in glTF; the frame's own time rounded the
        // same way meets a key written for that frame exactly.
        const double t = double(float(k / out.fps));
        sample_clip(*clip, g, t, local);
        out.frame_bones.emplace_back();
        const std::string when = "in " + object_name("animation", clip->index, clip->name) + " at " + std::to_string(t) + " s";
        if (!bone_locals(m, rig, local, near, when, out.frame_bones.back(), error)) return false;
        for (std::size_t b = 0; b < near.size(); ++b) {
            const auto& v = out.frame_bones.back()[b].values;
            near[b] = {v[3], v[4], v[5]};
        }
    }
    return true;
}

struct Channel {
    float base = 0, scale = 1;
    bool data = false;
};

// Whole turns leave a rotation as it is, and the engine turns each frame's
// angles into a quaternion before it interpolates, so each angle channel
// may be moved by whole turns freely. Cutting the circle at the widest gap
// between the channel's values gives the narrowest range, and so the finest
// 16-bit steps, even for a bone that spins.
void narrow_turns(std::vector<SampledSequence>& seqs, std::size_t bone, std::size_t channel) {
    constexpr double kTurn = 6.283185307179586;
    std::vector<double> on_circle;
    for (const SampledSequence& s : seqs) {
        for (const auto& f : s.frame_bones) on_circle.push_back(f[bone].values[channel] - kTurn * std::floor(f[bone].values[channel] / kTurn));
    }
    std::sort(on_circle.begin(), on_circle.end());
    double gap = on_circle.front() + kTurn - on_circle.back();
    double start = on_circle.front();
    for (std::size_t i = 1; i < on_circle.size(); ++i) {
        if (on_circle[i] - on_circle[i - 1] > gap) gap = on_circle[i] - on_circle[i - 1], start = on_circle[i];
    }
    // Keep the values where they are when they already fit in less.
    double lo = INFINITY, hi = -INFINITY;
    for (const SampledSequence& s : seqs) {
        for (const auto& f : s.frame_bones) lo = std::min(lo, f[bone].values[channel]), hi = std::max(hi, f[bone].values[channel]);
    }
    if (hi - lo <= kTurn - gap + 1e-12) return;
    for (SampledSequence& s : seqs) {
        for (auto& f : s.frame_bones) {
            double& v = f[bone].values[channel];
            v = start + (v - start) - kTurn * std::floor((v - start) / kTurn);
        }
    }
}

std::int16_t quantise(double v, const Channel& c) {
    const double q = std::round((v - double(c.base)) / double(c.scale));
    return std::int16_t(std::clamp(q, -kValueSteps, kValueSteps));
}

}  // namespace

bool build_sequences(const tinygltf::Model& m, const SceneGraph& g, const std::vector<Clip>& clips, const Rig& rig,
                     double fps, double size, model_writer::Model& out, double& worst, std::string& error) {
    std::vector<SampledSequence> seqs;
    if (clips.empty()) {
        seqs.emplace_back();
        if (!sample(m, g, nullptr, rig, fps, seqs.back(), error)) return false;
    }
    for (const Clip& c : clips) {
        seqs.emplace_back();
        if (!sample(m, g, &c, rig, fps, seqs.back(), error)) return false;
    }

    const std::size_t bones = rig.bones.size();
    const double length = size > 0 ? size : 1.0;
    for (std::size_t b = 0; b < bones; ++b) {
        for (std::size_t c = 3; c < 6; ++c) narrow_turns(seqs, b, c);
    }
    std::vector<std::array<Channel, 6>> channels(bones);
    for (std::size_t b = 0; b < bones; ++b) {
        model_writer::Bone bone;
        bone.name = rig.bones[b].name;
        bone.parent = rig.bones[b].parent;
        for (std::size_t c = 0; c < 6; ++c) {
            double lo = INFINITY, hi = -INFINITY;
            for (const SampledSequence& s : seqs) {
                for (const auto& f : s.frame_bones) lo = std::min(lo, f[b].values[c]), hi = std::max(hi, f[b].values[c]);
            }
            Channel& ch = channels[b][c];
            ch.base = float((lo + hi) / 2);
            const double still = kStill * (c < 3 ? length : 1.0);
            ch.data = hi - lo > still;
            ch.scale = ch.data ? float((hi - lo) / 2 / kValueSteps) : 1.0f;
            if (ch.data && !(ch.scale > 0)) ch.scale = 1e-30f;
            bone.base[c] = ch.base;
            bone.scale[c] = ch.scale;
        }
        out.bones.push_back(std::move(bone));
    }

    worst = 0;
    for (const SampledSequence& s : seqs) {
        model_writer::Sequence seq;
        seq.name = s.name;
        seq.fps = float(s.fps);
        seq.frame_count = s.frames;
        model_writer::Animation anim;
        anim.bones.resize(bones);
        std::vector<std::array<float, 6>> decoded(bones);
        for (std::size_t b = 0; b < bones; ++b) {
            for (std::size_t c = 0; c < 6; ++c) {
                const Channel& ch = channels[b][c];
                if (!ch.data) continue;
                std::vector<std::int16_t> per_frame;
                for (const auto& f : s.frame_bones) per_frame.push_back(quantise(f[b].values[c], ch));
                anim.bones[b][c] = model_writer::compress(per_frame);
            }
        }
        // How far each decoded frame is from the glTF pose: every bone's
        // model-space map compared at its origin and a model's size along
        // each axis.
        for (const auto& f : s.frame_bones) {
            std::vector<Xform> exact(bones);
            for (std::size_t b = 0; b < bones; ++b) {
                for (std::size_t c = 0; c < 6; ++c) {
                    const Channel& ch = channels[b][c];
                    decoded[b][c] = ch.data ? float(double(ch.base) + double(ch.scale) * quantise(f[b].values[c], ch)) : ch.base;
                }
                const int parent = rig.bones[b].parent;
                exact[b] = parent < 0 ? f[b].local : compose(exact[std::size_t(parent)], f[b].local);
            }
            const std::vector<Xform> world = engine_world(rig, decoded);
            for (std::size_t b = 0; b < bones; ++b) {
                for (int axis = -1; axis < 3; ++axis) {
                    double d2 = 0;
                    for (int r = 0; r < 3; ++r) {
                        double d = world[b].m[r][3] - exact[b].m[r][3];
                        if (axis >= 0) d += (world[b].m[r][axis] - exact[b].m[r][axis]) * length;
                        d2 += d * d;
                    }
                    worst = std::max(worst, std::sqrt(d2) / length);
                }
            }
        }
        seq.anims.push_back(std::move(anim));
        out.sequences.push_back(std::move(seq));
    }
    return true;
}

}  // namespace gltf_import
