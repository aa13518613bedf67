// Animated pictures of drawn frames: lossless WebP through libwebp's animation
// encoder, GIF through giflib with one palette for all frames.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace capture {

// Draws picture frame k into `rgb`: width * height * 3 bytes, top row first.
using FrameDrawer = std::function<void(int k, std::vector<std::uint8_t>& rgb)>;

struct AnimationShape {
    int width = 0, height = 0;
    int frames = 0;   // at least 1
    double rate = 0;  // frames a second, at most 100
};

// When frame k starts, in units of 1/units_per_second s: k / rate rounded to
// the nearest unit, so that the rounded delays add up to the whole loop.
long long frame_start(int k, double rate, int units_per_second);

// Both play in an endless loop. A frame equal to the one before it
// lengthens that one rather than being stored again. False with the reason
// in `error` when the encoder fails.
bool encode_webp_animation(const AnimationShape& shape, const FrameDrawer& draw, std::vector<std::uint8_t>& out,
                           std::string& error);

// GIF holds 256 colours: they are chosen once from the pixels of every frame
// (giflib's median cut), and each pixel takes the nearest, without dithering,
// so that a colour stays the same from frame to frame. Each frame is drawn
// twice, once for the palette and once to be written, so that no more than
// three frames are held at a time.
bool encode_gif_animation(const AnimationShape& shape, const FrameDrawer& draw, std::vector<std::uint8_t>& out,
                          std::string& error);

}  // namespace capture
