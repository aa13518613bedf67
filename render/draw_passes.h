// Drawing the posed model through a vertex sink: the body parts, their
// submodels' CPU passes and each mesh's command stream, handed to whatever
// turns strips and fans into pictures. The desktop's sink makes GL 1.1
// immediate-mode calls (render/draw.cpp); the triangle-array sink
// (render/triangle_arrays.h) feeds renderers that draw arrays.
//
// A sink has these members, called in this order for each draw:
//   begin_model(m)             before the pose is computed (m's placement)
//   submodel()                 once per body part, after its CPU passes
//   bind_texture(name)         once per mesh: the name the upload gave it
//   begin(fan)                 a strip (false) or fan (true) starts
//   vertex(s, t, colour, p)    texture coordinates, light colour, position
//   end()                      the strip or fan is complete
//   end_model()                after the last body part
// Being a template, each sink compiles to its own loop with its calls
// inlined: the GL path makes exactly the calls, in the order, of a loop
// written for GL alone.
#pragma once

#include <cstdint>

#include "model/command_stream.h"
#include "model/model_format.h"
#include "pose/model_instance.h"
#include "render/draw_context.h"
#include "render/submodel_passes.h"

// One submodel's meshes, from the passes' results in `dc`.
template <class Sink>
void draw_submodel_meshes(const ModelInstance& m, const DrawContext& dc, SkinRow row, Sink& sink) {
    const std::int32_t(*chrome_st)[2] = dc.chrome_st;
    const Vec3* light_value = dc.light_value;
    const Vec3* world_vertex = dc.world_vertex;
    const std::uint8_t* base = m.header.data();
    const mdl::SubmodelRecord sm = m.submodel;
    const std::uint8_t* meshes = base + sm.mesh_offset();
    const int mesh_count = sm.mesh_count();
    for (int i = 0; i < mesh_count; ++i) {
        const mdl::MeshRecord mesh{meshes + mdl::MeshRecord::kSize * i};
        const int index = mesh_texture_index(row, mesh);
        const mdl::TextureRecord tex{row.textures + mdl::TextureRecord::kSize * index};
        // The file's own size, not the resampled one: s and t are texels of
        // the stored image, and the uploaded image covers the same 0..1.
        const float su = float(1.0 / tex.width());
        const float tu = float(1.0 / tex.height());
        const bool chrome = (tex.flags() & mdl::TEX_CHROME) != 0;
        // The name the upload gave this record (validation bounded the index
        // by texture_count, the size of the names).
        sink.bind_texture(m.texture_names[std::size_t(index)]);
        for (mdl::CommandStream stream{base + mesh.command_offset()}; const mdl::CommandStrip strip = stream.next();) {
            sink.begin(strip.fan);
            for (const mdl::CommandGroup g : strip) {
                const int vi = g.vertex();
                const int ni = g.normal();
                float s, t;
                if (chrome) {
                    s = float(chrome_st[ni][0] * double(su));
                    t = float(chrome_st[ni][1] * double(tu));
                } else {
                    s = float(g.s() * double(su));
                    t = float(g.t() * double(tu));
                }
                sink.vertex(s, t, light_value[ni], world_vertex[vi]);
            }
            sink.end();
        }
    }
}

// The whole draw: pose, light, then every body part's chosen submodel.
template <class Sink>
void draw_model(ModelInstance& m, DrawContext& dc, Sink& sink) {
    // Counted before anything else, also for a model with nothing to draw:
    // the chrome stamps of the previous draw must go stale. Unsigned so that
    // a very long session wraps instead of overflowing.
    dc.draw_count = std::int32_t(std::uint32_t(dc.draw_count) + 1u);
    const int parts = m.main_header().body_part_count();
    if (parts == 0) return;

    sink.begin_model(m);
    m.compute_pose();
    m.setup_lights(dc);

    m.body_span = 0;
    for (int i = 0; i < parts; ++i) {
        m.select_submodel(i);
        const SkinRow row = resolve_skin_row(m);
        transform_vertices(m, dc);
        light_normals(m, dc, row);
        sink.submodel();
        draw_submodel_meshes(m, dc, row, sink);
    }
    sink.end_model();
}
