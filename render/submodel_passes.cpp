#include "render/submodel_passes.h"

#include "pose/pose.h"
#include "render/lighting.h"
#include "render/render_state.h"

SkinRow resolve_skin_row(ModelInstance& m) {
    const mdl::ModelHeader t = m.texture_header();
    if (!(m.skin > 0 && m.skin < t.skin_family_count())) m.skin = 0;
    const std::uint8_t* base = m.texture_source->data();
    const std::size_t row_bytes = mdl::kSkinEntrySize * std::size_t(t.skin_slot_count());
    return SkinRow{base + t.skin_offset() + row_bytes * std::size_t(m.skin), base + t.texture_offset()};
}

void transform_vertices(const ModelInstance& m) {
    const std::uint8_t* base = m.header.data();
    const mdl::SubmodelRecord sm = m.submodel;
    const int count = sm.vertex_count();
    const std::uint8_t* bones = base + sm.vertex_bone_offset();
    const std::uint8_t* vertices = base + sm.vertex_offset();
    for (int v = 0; v < count; ++v) {
        const Vec3 p = load_vec3(vertices + mdl::kVec3Size * v);
        vec_transform(p, bone_transform[bones[v]], world_vertex[v]);
    }
}

void light_normals(const ModelInstance& m, SkinRow row) {
    const std::uint8_t* base = m.header.data();
    const mdl::SubmodelRecord sm = m.submodel;
    const std::uint8_t* meshes = base + sm.mesh_offset();
    const std::uint8_t* bones = base + sm.normal_bone_offset();
    const std::uint8_t* normals = base + sm.normal_offset();
    const int mesh_count = sm.mesh_count();
    const Vec3 color = light_color;
    int n = 0;
    for (int i = 0; i < mesh_count; ++i) {
        const mdl::MeshRecord mesh{meshes + mdl::MeshRecord::kSize * i};
        const std::int32_t flags = mesh_texture(row, mesh).flags();
        const int end = n + mesh.normal_count();
        for (; n < end; ++n) {
            const int b = bones[n];
            const Vec3 normal = load_vec3(normals + mdl::kVec3Size * n);
            const float lv = shade_value(b, flags, normal);
            // The chrome pair sits at the normal's own index, next to its light.
            if (flags & mdl::TEX_CHROME) m.chrome_coords(b, normal, chrome_st[n]);
            light_value[n] = Vec3{{lv * color[0], lv * color[1], lv * color[2]}};
        }
    }
}
