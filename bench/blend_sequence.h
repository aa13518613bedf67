// The 4-way blended sequence over 128 bones that the load and pose
// benchmarks measure: every channel animated with realistic runs, from a
// few hundred distinct curves shared out among the channels.
#pragma once

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "model/model_format.h"
#include "tools/model_writer/model_writer.h"

namespace bench {

constexpr int kBones = mdl::kMaxBones;
constexpr int kAnims = 4;
constexpr int kFrames = 40;
// Distinct curves shared out among the 128 * 6 * 4 channels; identical
// streams are stored once, which keeps every stream within reach of its
// 16-bit channel offset.
constexpr int kCurves = 509;

// A smooth curve per index and sequence: a sine of varied amplitude, phase
// and speed; every fourth one rests at zero for half its cycle, and small
// amplitudes repeat values near their peaks, so the compressed streams hold
// runs with held tails as a modelling tool writes them.
inline std::vector<std::int16_t> curve(int p, int seq) {
    const double amplitude = 20 + (p * 37 + seq * 11) % 900;
    const double phase = p * 0.7 + seq * 0.13;
    const double cycles = 1 + (p + seq) % 3;
    std::vector<std::int16_t> v(kFrames);
    for (int f = 0; f < kFrames; ++f) {
        double x = amplitude * std::sin(6.283185307179586 * cycles * f / (kFrames - 1) + phase);
        if (p % 4 == 0 && x < 0) x = 0;
        v[std::size_t(f)] = std::int16_t(std::lround(x));
    }
    return v;
}

// The kCurves compressed curves of sequence `seq`.
inline std::vector<model_writer::Stream> curve_streams(int seq) {
    std::vector<model_writer::Stream> streams;
    for (int p = 0; p < kCurves; ++p) streams.push_back(model_writer::compress(curve(p, seq)));
    return streams;
}

// A sequence of kFrames blended over turn_x and turn_y, its channels taking
// `streams` in a scattered order.
inline model_writer::Sequence blended_sequence(const std::string& name,
                                               const std::vector<model_writer::Stream>& streams) {
    model_writer::Sequence s;
    s.name = name;
    s.fps = 30;
    s.frame_count = kFrames;
    s.blend_count = kAnims;
    s.blend_type = {mdl::CTL_TURN_X, mdl::CTL_TURN_Y};
    s.blend_start = {-45, -45};
    s.blend_end = {45, 45};
    for (int a = 0; a < kAnims; ++a) {
        model_writer::Animation anim;
        anim.bones.resize(kBones);
        for (int i = 0; i < kBones; ++i) {
            for (int c = 0; c < 6; ++c) {
                anim.bones[std::size_t(i)][std::size_t(c)] =
                    streams[std::size_t((a * 7919 + i * 131 + c * 17) % kCurves)];
            }
        }
        s.anims.push_back(std::move(anim));
    }
    return s;
}

}  // namespace bench
