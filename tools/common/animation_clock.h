// Which frames of a sequence an animated picture shows, by the viewer's clock:
// at t seconds into the loop the picture shows what the viewer shows t seconds
// after the sequence started, frame fps * t wrapped as playback wraps it, so
// that picture frame k is penwick-shot's still at --frame k * fps / rate.
#pragma once

#include <string>

namespace tools {

// Picture rates, frames a second: GIF counts its delays in hundredths of a
// second, so 100 is the most that gives every frame a delay of its own.
constexpr double kMinAnimationRate = 1.0;
constexpr double kMaxAnimationRate = 100.0;
// Beyond this many frames an animated picture is more film than picture; a
// request for more is refused rather than left to run for hours.
constexpr int kMaxAnimationFrames = 10000;

struct AnimationClock {
    double sequence_fps = 0;  // the sequence's own rate, as stored
    int sequence_frames = 0;  // its frame_count
    double rate = 0;          // picture frames a second
    int frames = 0;           // picture frames in one loop of the playback range

    // The sequence frame picture frame k shows, wrapped into the playback range.
    float sequence_frame(int k) const;
};

// One loop of the playback range (0 .. frame_count - 1 frames, at `fps`) as a
// picture at `rate` frames a second; `rate` 0 asks for the sequence's own rate,
// brought into kMinAnimationRate .. kMaxAnimationRate (kMinAnimationRate when
// it is not above 0 and finite). A sequence that does not move (fewer than two
// frames, or no such rate) gives one frame. False, with the reason in `error`, when the loop would need more
// than kMaxAnimationFrames frames.
bool plan_animation(double fps, int frame_count, double rate, AnimationClock& out, std::string& error);

}  // namespace tools
