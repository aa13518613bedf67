// Everything a loaded model can be asked to do, at the edges of every
// setting: each sequence at frames 0, fractional, last, past the end,
// negative, infinite and NaN; controllers, the auxiliary channel and blends
// at both ends and odd values, through the setters and as raw settings;
// clock steps of every sign and size; every body, submodel selection of parts
// in and out of range, every skin family and beyond; pose, lighting, chrome
// and the whole draw. Shared by the fuzz target and the mutation test, so
// both push a model through the same paths. Needs whatever GL the caller
// links (a real context or the recording layer).
#pragma once

#include <cstdint>

struct DrawContext;
struct ModelInstance;

namespace sweep {

// Runs the sweep, drawing with `dc`; returns a checksum of the poses, light values and settings
// it saw, so that nothing it computes can be optimised away.
std::uint64_t run(ModelInstance& m, DrawContext& dc);

}  // namespace sweep
