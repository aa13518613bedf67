#include "render/render_state.h"

std::int32_t ambient_light = 0;
float shade_light = 0.0f;
Vec3 light_dir{};
Vec3 light_color{};
float lambert = 1.5f;

Vec3 bone_light_dir[mdl::kMaxBones];

std::int32_t draw_count = 0;
std::int32_t chrome_stamp[mdl::kMaxBones];
Vec3 chrome_up[mdl::kMaxBones];
Vec3 chrome_right[mdl::kMaxBones];

// The chrome vectors of a bone are built from d, the direction from the model
// origin to the bone, crossed with this reference; a zero reference (or one
// parallel to d) leaves both vectors zero and paints every chrome vertex with
// one texel. Models are z-up and face +x, so a figure's joints spread over
// the y-z plane (its width and height) and their directions from the origin
// come close to x only for joints sticking straight out in front. The forward
// axis is therefore the direction least often parallel to d, and it keeps the
// mapping fixed in model space like the light.
Vec3 chrome_ref{{1.0f, 0.0f, 0.0f}};

Vec3 world_vertex[mdl::kMaxSubmodelVertices];
Vec3 light_value[mdl::kMaxSubmodelNormals];
std::int32_t chrome_st[mdl::kMaxSubmodelNormals][2];
