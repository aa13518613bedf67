// Per-normal lighting and chrome texel coordinates, inline so that the
// lighting pass over a submodel pays no call per normal. The member
// ModelInstance::shade_normal is shade_value. The light comes from the
// caller's DrawContext.
#pragma once

#include <cstdint>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "model/model_format.h"
#include "pose/math3d.h"
#include "render/draw_context.h"

// Truncation toward zero that is defined for every double: NaN gives 0 and
// values beyond the int32 range saturate. A normal read from a file may hold
// NaN or huge components; a plain cast would be undefined behaviour then.
inline std::int32_t saturating_trunc(double x) {
    if (!(x == x)) return 0;
    if (x >= 2147483647.0) return 2147483647;
    if (x <= -2147483648.0) return -2147483647 - 1;
    return static_cast<std::int32_t>(x);
}

// The two selects of the light, free of branches: the normals of a mesh face
// every way, so a branch on them mispredicts often, and that costs more than
// all of the arithmetic of a normal. The compiler turns plain conditionals
// back into branches here, hence the SSE2 forms where they exist. Both keep
// the conditional's NaN rule.
#if defined(__SSE2__)
// x > hi ? hi : x
inline double clamp_above(double x, double hi) { return _mm_cvtsd_f64(_mm_min_sd(_mm_set_sd(hi), _mm_set_sd(x))); }
// x > 0 ? x : 0
inline double positive_part(double x) { return _mm_cvtsd_f64(_mm_max_sd(_mm_set_sd(x), _mm_setzero_pd())); }
#else
inline double clamp_above(double x, double hi) { return x > hi ? hi : x; }
inline double positive_part(double x) { return x > 0.0 ? x : 0.0; }
#endif

// The light's constants, read once per pass: stores into the float scratch
// arrays could alias the context's fields, which would otherwise be reloaded
// per normal.
struct LightTerms {
    double ambient;
    double shade;
    double l;  // the softening factor, at least 1
};

inline LightTerms light_terms(const DrawContext& dc) {
    return LightTerms{double(dc.ambient_light), double(dc.shade_light), dc.lambert > 1.0f ? double(dc.lambert) : 1.0};
}

// Light value of every normal of a flat-shaded texture, whatever its
// direction. It skips the clamp at 0: the value cannot be negative.
inline float flat_light(const LightTerms& k) {
    double illum = k.ambient + 0.8 * k.shade;
    illum = clamp_above(illum, 255.0);
    return float(illum / 255.0);
}

// Light value in [0, 1] of a normal whose dot product with the light
// direction (in the normal's bone space) is `dot`: ambient plus a softened
// Lambert falloff. A NaN dot gives a NaN r, whose positive part is 0: nothing
// is subtracted, as when r is not above 0. illum is never NaN, so its clamp at
// 0 is the positive part too.
inline float light_from_dot(const LightTerms& k, double dot) {
    const double c = clamp_above(dot, 1.0);  // no lower clamp: r handles c < -1
    const double r = (k.l - 1.0 + c) / k.l;
    double illum = k.ambient + k.shade;
    illum -= k.shade * positive_part(r);
    illum = clamp_above(positive_part(illum), 255.0);
    return float(illum / 255.0);
}

// The same for `count` dot products at once, bit for bit: two lanes at a time
// where SSE2 exists, which halves the cost of the two divisions.
void light_from_dots(const LightTerms& k, const double* dots, float* out, int count);

// `light` is the bone's light direction widened to double; the dot product
// is vec_dot's.
inline double light_dot(const double light[3], const Vec3& normal) {
    return normal[0] * light[0] + double(normal[1]) * light[1] + double(normal[2]) * light[2];
}

inline float shade_value(const DrawContext& dc, int bone, std::int32_t flags, const Vec3& normal) {
    const LightTerms k = light_terms(dc);
    if (flags & mdl::TEX_FLAT) return flat_light(k);
    const Vec3& d = dc.bone_light_dir[bone];
    const double light[3] = {d[0], d[1], d[2]};
    return light_from_dot(k, light_dot(light, normal));
}

// Chrome texel coordinate of a normal from its dot product with one of the
// bone's chrome vectors: -1..1 maps onto 0..64.
inline std::int32_t chrome_texel(double dot) { return saturating_trunc((dot + 1.0) * 32.0); }

// Recomputes the chrome vectors of `bone`, whose transform is `bone_matrix`,
// for the context's current draw_count.
void update_chrome_vectors(DrawContext& dc, const Mat34& bone_matrix, int bone, const Vec3& origin);
