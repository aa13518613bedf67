// Animation keys: the pose engine sampled at each frame, and where linear
// interpolation of those frames would not give what the engine shows, at
// more times.
//
// The engine holds some values for a whole frame and then jumps (a position
// at the last stored value of a run, a rotation step within the kernel's
// closeness bound, a successor that is not the next frame's value); a key
// just before the next frame keeps the held value up to the jump. A partial
// blend slerps between slerps, which no single slerp follows; eight keys a
// frame follow it closely (the error falls about as the square of the count).
#include <cmath>

#include "model/model_rules.h"
#include "pose/pose.h"
#include "tools/common/record_names.h"
#include "tools/export/export_model.h"
#include "tools/export/gltf_space.h"

namespace gltf_export {

namespace {

constexpr int kBlendKeysPerFrame = 8;
constexpr double kBeforeJump = 0.001;  // frames before the next frame
// A probe that differs from the interpolated keys by more than this (times
// the model's size for positions) gets a key of its own.
constexpr double kKeyTolerance = 1e-6;

struct LocalPose {
    std::vector<Vec3> position;
    std::vector<Quat> rotation;
};

// The local pose the engine blends into its first pose set, at `frame` of
// the current sequence. This is the one place that knows where the engine
// keeps it.
LocalPose engine_pose(ModelInstance& m, float frame) {
    m.frame = frame;
    m.compute_pose();
    const int bones = m.main_header().bone_count();
    const PoseSet& s1 = m.pose.pose_sets[0];
    LocalPose p{std::vector<Vec3>(s1.position, s1.position + bones),
                std::vector<Quat>(s1.rotation, s1.rotation + bones)};
    for (Quat& q : p.rotation) {
        const double len =
            std::sqrt(double(q[0]) * q[0] + double(q[1]) * q[1] + double(q[2]) * q[2] + double(q[3]) * q[3]);
        // A rotation that is not finite stays so, and the export is refused.
        if (len > 0 && std::isfinite(len)) {
            for (int c = 0; c < 4; ++c) q[c] = float(q[c] / len);
        } else if (len == 0) {
            q = Quat{{0, 0, 0, 1}};
        }
    }
    return p;
}

double dot(const Quat& a, const Quat& b) {
    return double(a[0]) * b[0] + double(a[1]) * b[1] + double(a[2]) * b[2] + double(a[3]) * b[3];
}

// A glTF reader's linear rotation: slerp along the shorter arc.
void slerp(const Quat& a, Quat b, double t, double out[4]) {
    double d = dot(a, b);
    if (d < 0) {
        for (int c = 0; c < 4; ++c) b[c] = -b[c];
        d = -d;
    }
    double wa = 1 - t, wb = t;
    if (d < 1 - 1e-12) {
        const double w = std::acos(d);
        wa = std::sin((1 - t) * w) / std::sin(w);
        wb = std::sin(t * w) / std::sin(w);
    }
    for (int c = 0; c < 4; ++c) out[c] = wa * a[c] + wb * b[c];
}

// Whether interpolating from `a` to `b` at t misses `probe`.
bool interpolation_misses(const LocalPose& a, const LocalPose& b, double t, const LocalPose& probe, double size) {
    const double position_tolerance = kKeyTolerance * (size > 0 ? size : 1.0);
    for (std::size_t i = 0; i < probe.position.size(); ++i) {
        for (int c = 0; c < 3; ++c) {
            const double v = (1 - t) * a.position[i][c] + t * b.position[i][c];
            if (!(std::fabs(v - probe.position[i][c]) <= position_tolerance)) return true;
        }
        double q[4];
        slerp(a.rotation[i], b.rotation[i], t, q);
        const double side =
            dot(probe.rotation[i], Quat{{float(q[0]), float(q[1]), float(q[2]), float(q[3])}}) < 0 ? -1 : 1;
        for (int c = 0; c < 4; ++c) {
            if (!(std::fabs(side * q[c] - probe.rotation[i][c]) <= kKeyTolerance)) return true;
        }
    }
    return false;
}

struct Key {
    double frame;
    LocalPose pose;
};

// A blend weight strictly between 0 and 1 on an axis the sequence blends.
bool partial_blend(const ModelInstance& m, mdl::SequenceRecord s) {
    auto partial = [](std::uint8_t setting) { return setting > 0 && setting < 255; };
    if (s.blend_count() < 2) return false;
    if (partial(m.blend_setting[0])) return true;
    return s.blend_count() == 4 && partial(m.blend_setting[1]);
}

}  // namespace

AnimationOut export_animation(ModelInstance& m, int sequence, double size, double scale) {
    // The viewer's start settings, and its per-frame blend reset, for this
    // sequence alone: blend settings start at 0 as in a fresh viewer, so an
    // axis the sequence does not use is not left over from another one.
    m.apply_start_settings();
    m.blend_setting[0] = m.blend_setting[1] = 0;
    m.select_sequence(sequence);
    m.set_blend(0, 0.0);
    m.set_blend(1, 0.0);

    const mdl::SequenceRecord s = m.sequence_record(sequence);
    AnimationOut out;
    out.sequence = sequence;
    out.name = tools::utf8_text(tools::name_or(mdl::record_name(s), "sequence " + std::to_string(sequence)));
    out.fps = s.fps();
    out.frames = s.frame_count();

    const int frames = s.frame_count();
    const double fps = s.fps();
    std::vector<Key> keys;
    // A sequence the clock cannot move through (one frame, or no positive
    // rate) shows its first frame only.
    const bool moving = frames > 1 && fps > 0 && std::isfinite(float((frames - 1) / fps));
    if (!moving) {
        keys.push_back({0.0, engine_pose(m, 0.0f)});
    } else {
        const bool blended = partial_blend(m, s);
        LocalPose next = engine_pose(m, 0.0f);
        for (int k = 0; k < frames; ++k) {
            keys.push_back({double(k), std::move(next)});
            if (k == frames - 1) break;
            if (blended) {
                for (int i = 1; i < kBlendKeysPerFrame; ++i) {
                    const double f = k + double(i) / kBlendKeysPerFrame;
                    keys.push_back({f, engine_pose(m, float(f))});
                }
            }
            next = engine_pose(m, float(k + 1));
            const double before = k + 1 - kBeforeJump;
            LocalPose probe = engine_pose(m, float(before));
            const Key& last = keys.back();
            if (interpolation_misses(last.pose, next, (before - last.frame) / (k + 1 - last.frame), probe, size)) {
                keys.push_back({before, std::move(probe)});
            }
        }
    }

    // The keys were chosen in the model's space; they are written in glTF's,
    // where the root bones carry the axis change. Turning every key of a
    // bone by the same rotation keeps the interpolation between keys.
    const std::size_t bones = std::size_t(m.main_header().bone_count());
    std::vector<bool> root(bones);
    for (std::size_t b = 0; b < bones; ++b) root[b] = m.bone_record(int(b)).parent() < 0;
    out.translations.resize(bones);
    out.rotations.resize(bones);
    for (const Key& key : keys) {
        const float t = moving ? float(key.frame / fps) : 0.0f;
        // Times must rise strictly; a rate so high that two keys share a
        // float time keeps the first.
        if (!out.times.empty() && !(t > out.times.back())) continue;
        out.times.push_back(t);
        for (std::size_t b = 0; b < bones; ++b) {
            double p[3], q[4];
            for (int c = 0; c < 3; ++c) p[c] = double(key.pose.position[b][c]) * scale;
            for (int c = 0; c < 4; ++c) q[c] = key.pose.rotation[b][c];
            if (root[b]) {
                const double model_p[3] = {p[0], p[1], p[2]}, model_q[4] = {q[0], q[1], q[2], q[3]};
                axis_point(model_p, p);
                axis_rotation(model_q, q);
            }
            for (int c = 0; c < 3; ++c) out.translations[b].push_back(float(p[c]));
            std::vector<float>& r = out.rotations[b];
            if (!r.empty()) {
                const float* prev = &r[r.size() - 4];
                if (double(prev[0]) * q[0] + double(prev[1]) * q[1] + double(prev[2]) * q[2] + double(prev[3]) * q[3] < 0) {
                    for (double& c : q) c = -c;
                }
            }
            for (int c = 0; c < 4; ++c) r.push_back(float(q[c]));
        }
    }
    return out;
}

}  // namespace gltf_export
