// The CPU passes of drawing one submodel, kept apart from the GL calls so
// that tests and benchmarks can run them without a context. They read the
// instance's current submodel at offsets that validation checked at load, so
// nothing here checks bounds or allocates.
#pragma once

#include <cstdint>

#include "model/model_format.h"
#include "pose/math3d.h"
#include "pose/model_instance.h"
#include "render/draw_context.h"

inline Vec3 load_vec3(const std::uint8_t* p) {
    return Vec3{{mdl::load_f32(p), mdl::load_f32(p + 4), mdl::load_f32(p + 8)}};
}

// One row of the skin table of the texture source, with the texture array
// its entries index.
struct SkinRow {
    const std::uint8_t* entries;   // skin_slot_count int16 texture indices
    const std::uint8_t* textures;  // the TextureRecord array
};

// The index of the texture record a mesh draws with.
inline int mesh_texture_index(SkinRow row, mdl::MeshRecord mesh) {
    return mdl::load_i16(row.entries + mdl::kSkinEntrySize * mesh.skin_ref());
}

inline mdl::TextureRecord mesh_texture(SkinRow row, mdl::MeshRecord mesh) {
    return mdl::TextureRecord{row.textures + mdl::TextureRecord::kSize * mesh_texture_index(row, mesh)};
}

// The skin family to draw with: `skin` when it names a row other than the
// first, otherwise row 0, and then `skin` is set back to 0.
SkinRow resolve_skin_row(ModelInstance& m);

// dc.world_vertex[v] = vertex v moved into model space by its bone.
void transform_vertices(const ModelInstance& m, DrawContext& dc);

// dc.light_value (and dc.chrome_st for chrome meshes) of every normal, with
// one running normal index across the meshes.
void light_normals(const ModelInstance& m, DrawContext& dc, SkinRow row);
