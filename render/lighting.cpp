// The light set-up of a draw and the chrome vectors of each bone.
#include "render/lighting.h"

#include "pose/model_instance.h"

void light_from_dots(const LightTerms& k, const double* dots, float* out, int count) {
    int i = 0;
#if defined(__SSE2__)
    // Lane by lane the operations of light_from_dot, with the same operand
    // order in min and max, so NaN takes the same way.
    const __m128d one = _mm_set1_pd(1.0), zero = _mm_setzero_pd(), top = _mm_set1_pd(255.0);
    const __m128d l = _mm_set1_pd(k.l), l_minus_1 = _mm_set1_pd(k.l - 1.0);
    const __m128d shade = _mm_set1_pd(k.shade), full = _mm_set1_pd(k.ambient + k.shade);
    for (; i + 2 <= count; i += 2) {
        const __m128d c = _mm_min_pd(one, _mm_loadu_pd(dots + i));
        const __m128d r = _mm_div_pd(_mm_add_pd(l_minus_1, c), l);
        __m128d illum = _mm_sub_pd(full, _mm_mul_pd(shade, _mm_max_pd(r, zero)));
        illum = _mm_min_pd(top, _mm_max_pd(illum, zero));
        const __m128 f = _mm_cvtpd_ps(_mm_div_pd(illum, _mm_set1_pd(255.0)));
        _mm_storel_pi(reinterpret_cast<__m64*>(out + i), f);
    }
#endif
    for (; i < count; ++i) out[i] = light_from_dot(k, dots[i]);
}

void ModelInstance::setup_lights(DrawContext& dc) const {
    dc.ambient_light = kAmbientLight;
    dc.shade_light = kShadeLight;
    dc.light_dir = kLightDir;
    dc.light_color = kLightColor;
    // The light is fixed in model space; turning it into each bone's space
    // once here lets the normals stay in the bone space the file stores.
    const int bones = main_header().bone_count();
    for (int i = 0; i < bones; ++i) vec_rotate_inv(dc.light_dir, pose.bone_transform[i], dc.bone_light_dir[i]);
}

float ModelInstance::shade_normal(const DrawContext& dc, int bone, std::int32_t flags, const Vec3& normal) const {
    return shade_value(dc, bone, flags, normal);
}

void update_chrome_vectors(DrawContext& dc, const Mat34& m, int bone, const Vec3& origin) {
    Vec3 d{{m[0][3] - origin[0], m[1][3] - origin[1], m[2][3] - origin[2]}};
    vec_normalize(d);
    Vec3 up;
    vec_cross(d, dc.chrome_ref, up);
    vec_normalize(up);
    Vec3 right;
    vec_cross(d, up, right);
    vec_normalize(right);
    vec_rotate_inv(up, m, dc.chrome_up[bone]);
    vec_rotate_inv(right, m, dc.chrome_right[bone]);
    dc.chrome_stamp[bone] = dc.draw_count;
}

void ModelInstance::chrome_coords(DrawContext& dc, int bone, const Vec3& normal, std::int32_t st[2]) const {
    // bone_transform is fixed for the whole draw, so the first chrome normal
    // of a bone computes its vectors for every body part of that draw.
    if (dc.chrome_stamp[bone] != dc.draw_count) update_chrome_vectors(dc, pose.bone_transform[bone], bone, origin);
    st[0] = chrome_texel(vec_dot(normal, dc.chrome_right[bone]));
    st[1] = chrome_texel(vec_dot(normal, dc.chrome_up[bone]));
}
