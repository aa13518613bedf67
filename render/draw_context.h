// What drawing writes besides GL: the light, the per-bone light directions
// and chrome vectors, and the scratch arrays of the submodel being drawn. The
// caller owns one DrawContext, allocated once, and passes it to every draw,
// so nothing is allocated while drawing and a fresh context is a fresh state.
#pragma once

#include <cstdint>

#include "model/model_format.h"
#include "pose/math3d.h"

// The light every draw sets up, fixed in the model's own space.
constexpr std::int32_t kAmbientLight = 32;
constexpr float kShadeLight = 192.0f;
constexpr Vec3 kLightDir{{0.0f, 0.0f, -1.0f}};  // the light travels down, falling on the +z side
constexpr Vec3 kLightColor{{1.0f, 1.0f, 1.0f}};
constexpr float kLambert = 1.5f;

struct DrawContext {
    // The light. Zero until setup_lights gives them the values above, which
    // it does again at every draw; lambert is never changed.
    std::int32_t ambient_light = 0;
    float shade_light = 0.0f;
    Vec3 light_dir{};
    Vec3 light_color{};
    float lambert = kLambert;

    // light_dir in the space of each bone, for the bones of the current pose.
    Vec3 bone_light_dir[mdl::kMaxBones] = {};

    // Incremented at the start of every draw; a bone's chrome vectors are
    // valid for the draw whose count is in its stamp.
    std::int32_t draw_count = 0;
    std::int32_t chrome_stamp[mdl::kMaxBones] = {};
    Vec3 chrome_up[mdl::kMaxBones] = {};
    Vec3 chrome_right[mdl::kMaxBones] = {};

    // Model-space reference direction of the chrome mapping. A bone's chrome
    // vectors are built from d, the direction from the model origin to the
    // bone, crossed with this reference; a zero reference (or one parallel to
    // d) leaves both vectors zero and paints every chrome vertex with one
    // texel. Models are z-up and face +x, so a figure's joints spread over the
    // y-z plane (its width and height) and their directions from the origin
    // come close to x only for joints sticking straight out in front. The
    // forward axis is therefore the direction least often parallel to d, and
    // it keeps the mapping fixed in model space like the light.
    Vec3 chrome_ref{{1.0f, 0.0f, 0.0f}};

    // The current submodel: vertices in model space, light colour and chrome
    // texel pair of each normal.
    Vec3 world_vertex[mdl::kMaxSubmodelVertices] = {};
    Vec3 light_value[mdl::kMaxSubmodelNormals] = {};
    std::int32_t chrome_st[mdl::kMaxSubmodelNormals][2] = {};

    // Per-normal intermediates of the lighting pass, one mesh at a time.
    double normal_dot[mdl::kMaxSubmodelNormals] = {};
    float normal_light[mdl::kMaxSubmodelNormals] = {};
};
