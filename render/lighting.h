// Per-normal lighting and chrome texel coordinates, inline so that the
// lighting pass over a submodel pays no call per normal. The members
// ModelInstance::shade_normal and ::chrome_coords are these same functions.
#pragma once

#include <cstdint>

#include "model/model_format.h"
#include "pose/math3d.h"
#include "render/render_state.h"

// Truncation toward zero that is defined for every double: NaN gives 0 and
// values beyond the int32 range saturate. A normal read from a file may hold
// NaN or huge components; a plain cast would be undefined behaviour then.
inline std::int32_t saturating_trunc(double x) {
    if (!(x == x)) return 0;
    if (x >= 2147483647.0) return 2147483647;
    if (x <= -2147483648.0) return -2147483647 - 1;
    return static_cast<std::int32_t>(x);
}

// Light value in [0, 1] of a bone-space normal: ambient plus a softened
// Lambert falloff against the bone's light direction, or a fixed level for
// flat-shaded textures.
inline float shade_value(int bone, std::int32_t flags, const Vec3& normal) {
    double illum = ambient_light;
    if (flags & mdl::TEX_FLAT) {
        // Flat shading skips the clamp at 0: the value cannot be negative.
        illum += 0.8 * shade_light;
    } else {
        double c = vec_dot(normal, bone_light_dir[bone]);
        if (c > 1.0) c = 1.0;  // no lower clamp: r below handles c < -1
        const double l = lambert > 1.0f ? double(lambert) : 1.0;
        illum += shade_light;
        const double r = (l - 1.0 + c) / l;
        if (r > 0.0) illum -= shade_light * r;
        if (illum <= 0.0) illum = 0.0;
    }
    if (illum > 255.0) illum = 255.0;
    return float(illum / 255.0);
}

// Chrome texel coordinate of a normal from its dot product with one of the
// bone's chrome vectors: -1..1 maps onto 0..64.
inline std::int32_t chrome_texel(double dot) { return saturating_trunc((dot + 1.0) * 32.0); }

// Recomputes the chrome vectors of `bone` for the current draw_count.
void update_chrome_vectors(int bone, const Vec3& origin);
