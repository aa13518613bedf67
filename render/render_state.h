// Process-wide state of the renderer: the light, the per-bone light
// directions and chrome vectors, and the scratch arrays of the submodel being
// drawn. One model is drawn at a time, so one set serves the whole process
// and nothing is allocated while drawing.
#pragma once

#include <cstdint>

#include "model/model_format.h"
#include "pose/math3d.h"

// The light. Zero until setup_lights gives them the values below, which it
// does again at every draw.
extern std::int32_t ambient_light;  // 32
extern float shade_light;           // 192
extern Vec3 light_dir;              // (0, 0, -1): the light travels down, falling on the +z side
extern Vec3 light_color;            // (1, 1, 1)
extern float lambert;               // 1.5, never changed

// light_dir in the space of each bone, for the bones of the current pose.
extern Vec3 bone_light_dir[mdl::kMaxBones];

// Incremented at the start of every draw; a bone's chrome vectors are valid
// for the draw whose count is in its stamp.
extern std::int32_t draw_count;
extern std::int32_t chrome_stamp[mdl::kMaxBones];
extern Vec3 chrome_up[mdl::kMaxBones];
extern Vec3 chrome_right[mdl::kMaxBones];

// Model-space reference direction of the chrome mapping (see render_state.cpp).
extern Vec3 chrome_ref;

// The current submodel: vertices in model space, light colour and chrome
// texel pair of each normal.
extern Vec3 world_vertex[mdl::kMaxSubmodelVertices];
extern Vec3 light_value[mdl::kMaxSubmodelNormals];
extern std::int32_t chrome_st[mdl::kMaxSubmodelNormals][2];
