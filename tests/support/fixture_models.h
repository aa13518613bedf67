// The small models that tests of every area build on, made by the model
// writer: one place for the "one bone, still sequence" model and its parts.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "tools/model_writer/model_writer.h"

namespace testmodels {

// A sequence of `frames` frames at `fps` whose one animation moves none of
// its `bones` bones.
model_writer::Sequence still_sequence(const std::string& name = "still", int bones = 1, float fps = 10, int frames = 1);

// One root bone at `position` (no rotation) and one still sequence: the
// smallest model the loader accepts.
model_writer::Model one_bone_model(model_writer::Vec position = {}, const std::string& sequence = "still");

// A texture whose every pixel is palette index `index` (the palette stays black).
model_writer::Texture solid_texture(int width, int height, std::uint8_t index = 0);
// A texture of one colour: index 0, with palette entry 0 set to `rgb`.
model_writer::Texture solid_texture(int width, int height, std::array<std::uint8_t, 3> rgb, std::int32_t flags = 0);

// A body part with one submodel of `vertices` vertices on bone 0 and one
// mesh drawing a strip over the first three of them.
model_writer::BodyPart triangle_part(int vertices = 3, int normals = 3);

}  // namespace testmodels
