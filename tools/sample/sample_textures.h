// The sample's textures, drawn procedurally into palette indices.
#pragma once

#include "tools/model_writer/model_writer.h"

namespace sample {

// Skin slots, in the order of the texture array.
constexpr int SKIN_PAINT = 0;   // 128 x 128: panels (rows 0-79), hazard band (80-103), grille (104-127)
constexpr int SKIN_RUBBER = 1;  // 64 x 32: ribbed dark rubber
constexpr int SKIN_CHROME = 2;  // 64 x 64: polished steel, chrome-mapped
constexpr int SKIN_GLOW = 3;    // 32 x 16: glowing lens, flat-lit

model_writer::Texture paint_texture();
model_writer::Texture rubber_texture();
model_writer::Texture chrome_texture();
model_writer::Texture glow_texture();

}  // namespace sample
