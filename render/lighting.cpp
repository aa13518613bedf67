// The light set-up of a draw and the chrome vectors of each bone.
#include "render/lighting.h"

#include "pose/model_instance.h"
#include "pose/pose.h"

void ModelInstance::setup_lights() {
    ambient_light = 32;
    shade_light = 192.0f;
    light_dir = Vec3{{0.0f, 0.0f, -1.0f}};
    light_color = Vec3{{1.0f, 1.0f, 1.0f}};
    // The light is fixed in model space; turning it into each bone's space
    // once here lets the normals stay in the bone space the file stores.
    const int bones = main_header().bone_count();
    for (int i = 0; i < bones; ++i) vec_rotate_inv(light_dir, bone_transform[i], bone_light_dir[i]);
}

float ModelInstance::shade_normal(int bone, std::int32_t flags, const Vec3& normal) const {
    return shade_value(bone, flags, normal);
}

void update_chrome_vectors(int bone, const Vec3& origin) {
    const Mat34& m = bone_transform[bone];
    Vec3 d{{m[0][3] - origin[0], m[1][3] - origin[1], m[2][3] - origin[2]}};
    vec_normalize(d);
    Vec3 up;
    vec_cross(d, chrome_ref, up);
    vec_normalize(up);
    Vec3 right;
    vec_cross(d, up, right);
    vec_normalize(right);
    vec_rotate_inv(up, m, chrome_up[bone]);
    vec_rotate_inv(right, m, chrome_right[bone]);
    chrome_stamp[bone] = draw_count;
}

void ModelInstance::chrome_coords(int bone, const Vec3& normal, std::int32_t st[2]) const {
    // bone_transform is fixed for the whole draw, so the first chrome normal
    // of a bone computes its vectors for every body part of that draw.
    if (chrome_stamp[bone] != draw_count) update_chrome_vectors(bone, origin);
    st[0] = chrome_texel(vec_dot(normal, chrome_right[bone]));
    st[1] = chrome_texel(vec_dot(normal, chrome_up[bone]));
}
