// Small models for the renderer tests, built by the model writer, and a GL
// feedback capture of what ModelInstance::draw emits.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "model/model_loader.h"
#include "pose/model_instance.h"
#include "render/draw_context.h"
#include "tests/support/fixture_models.h"
#include "tools/model_writer/model_writer.h"

namespace renderfix {

// The shared builders (tests/support/fixture_models.h).
using testmodels::one_bone_model;
using testmodels::solid_texture;

// Appends a vertex (bone 0) and returns its index.
int add_vertex(model_writer::Submodel& sm, model_writer::Vec p, std::uint8_t bone = 0);
// Appends a normal to mesh `mesh` (the normals of later meshes must not exist
// yet) and returns its submodel-wide index.
int add_normal(model_writer::Submodel& sm, std::size_t mesh, model_writer::Vec n, std::uint8_t bone = 0);

// A submodel of one mesh (skin slot 0) holding one strip triangle with its
// corner at (x, y, 0) and a normal facing +z.
model_writer::Submodel triangle_submodel(float x, float y);

// Writes `model` to the test's temporary directory and loads it as the
// viewer does, with `upload` as the texture step (null: none). Fails the
// calling test when loading reports a fault.
void load(ModelInstance& m, const model_writer::Model& model, const std::string& name,
          mdl::TextureUploader upload = nullptr);

// One vertex of a captured triangle: position back in model units (the
// capture draws with identity matrices), colour and texture coordinate.
struct FeedbackVertex {
    float x, y, z;
    float r, g, b, a;
    float s, t;
};
using Triangle = std::array<FeedbackVertex, 3>;

// Draws `m` once in feedback mode with identity projection and model-view
// into a 512 x 512 viewport and returns the triangles GL received. Nothing
// may reach the clip planes: model coordinates must stay inside -1 .. 1.
std::vector<Triangle> capture_draw(ModelInstance& m, DrawContext& dc);

// Texture record `index` of the texture source, as drawing reads it.
mdl::TextureRecord texture_record(const ModelInstance& m, int index);

}  // namespace renderfix
