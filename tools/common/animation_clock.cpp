#include "tools/common/animation_clock.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "pose/model_instance.h"

namespace tools {

namespace {

// The sequence time of picture frame k in frames, before wrapping. k * fps is
// exact in double, so at the sequence's own rate frame k is exactly k.
double unwrapped_frame(int k, double fps, double rate) { return double(k) * fps / rate; }

}  // namespace

float AnimationClock::sequence_frame(int k) const {
    if (frames < 2) return 0.0f;
    return ::playback_frame(unwrapped_frame(k, sequence_fps, rate), sequence_frames);
}

bool plan_animation(double fps, int frame_count, double rate, AnimationClock& out, std::string& error) {
    const bool has_rate = fps > 0 && std::isfinite(fps);
    if (rate <= 0) rate = has_rate ? std::clamp(fps, kMinAnimationRate, kMaxAnimationRate) : kMinAnimationRate;
    out = AnimationClock{fps, frame_count, rate, 1};
    if (frame_count < 2 || !has_rate) return true;
    // The frames whose time lies inside the loop: k * fps / rate < frame_count - 1,
    // counted with the same expression the frames are drawn with.
    const double span = frame_count - 1.0;
    const double estimate = std::ceil(span * rate / fps);
    int frames = kMaxAnimationFrames + 1;  // refused below unless the count is smaller
    if (estimate <= kMaxAnimationFrames + 1.0) {
        frames = std::max(1, static_cast<int>(estimate));
        while (frames > 1 && unwrapped_frame(frames - 1, fps, rate) >= span) --frames;
        while (unwrapped_frame(frames, fps, rate) < span) ++frames;
    }
    if (frames > kMaxAnimationFrames) {
        char why[160];
        std::snprintf(why, sizeof why, "one loop of the sequence lasts %g s: more than %d frames at %g frames a second",
                      span / fps, kMaxAnimationFrames, rate);
        error = why;
        return false;
    }
    out.frames = frames;
    return true;
}

}  // namespace tools
