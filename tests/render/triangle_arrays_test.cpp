// The triangle-array sink against what GL receives from the GL sink for the
// same draw: the same triangles in the same order, corner for corner, and
// one batch per texture bind under the upload's names.
#include <GL/gl.h>
#include <gtest/gtest.h>

#include <vector>

#include "render/draw_context.h"
#include "render/draw_passes.h"
#include "render/triangle_arrays.h"
#include "tests/render/render_fixture.h"
#include "tests/support/gl_context.h"

namespace {

using renderfix::add_normal;
using renderfix::add_vertex;
using renderfix::FeedbackVertex;
using renderfix::Triangle;

class TriangleArraysTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(testgl::make_current()); }
    DrawContext dc;
};

// Two meshes of one submodel with textures of their own: a fan and an odd
// strip (its second triangle turns the winding) in the first, an empty
// stream in the second, a strip in the third, which shares the first's
// texture; and two normals, so the colours tell corners apart.
model_writer::Model three_mesh_model() {
    model_writer::Model model = renderfix::one_bone_model();
    model.textures.push_back(renderfix::solid_texture(8, 8, {255, 255, 255}));
    model.textures.push_back(renderfix::solid_texture(16, 4, {255, 0, 0}));
    model.skins = {{0, 1}};
    model_writer::Submodel sm;
    sm.name = "meshes";
    sm.meshes.resize(3);
    sm.meshes[1].skin_ref = 1;
    const model_writer::Vec points[] = {{0, 0, 0},    {0.2f, 0, 0},    {0.2f, 0.2f, 0}, {0, 0.2f, 0},  {0.5f, 0, 0},
                                {0.7f, 0, 0}, {0.5f, 0.2f, 0}, {0.7f, 0.2f, 0}, {0.9f, 0.1f, 0}};
    for (const model_writer::Vec& p : points) add_vertex(sm, p);
    add_normal(sm, 0, {0, 0, 1});
    add_normal(sm, 0, {0.6f, 0, 0.8f});
    std::vector<std::int16_t>& first = sm.meshes[0].commands;
    first.push_back(-4);
    for (int v = 0; v < 4; ++v) model_writer::push_vertex(first, v, v % 2, v, 2 * v);
    first.push_back(5);
    for (int v = 4; v < 9; ++v) model_writer::push_vertex(first, v, v % 2, 8 - v, v);
    first.push_back(0);
    sm.meshes[1].commands = {0};
    std::vector<std::int16_t>& third = sm.meshes[2].commands;
    third.push_back(3);
    for (int v : {3, 2, 6}) model_writer::push_vertex(third, v, 1, v, v);
    third.push_back(0);
    model.body_parts.push_back(model_writer::BodyPart{"part", 1, {sm}});
    return model;
}

TEST_F(TriangleArraysTest, ArraysHoldTheTrianglesGlReceivesInOrder) {
    ModelInstance m;
    renderfix::load(m, three_mesh_model(), "triangle_arrays", testgl::texture_uploader());
    const std::vector<Triangle> gl = renderfix::capture_draw(m, dc);
    ASSERT_EQ(gl.size(), 2u + 3u + 1u);

    TriangleArrays arrays;
    draw_model(m, dc, arrays);
    ASSERT_EQ(arrays.vertex_count(), 3 * gl.size());
    for (std::size_t i = 0; i < gl.size(); ++i) {
        for (int k = 0; k < 3; ++k) {
            SCOPED_TRACE(testing::Message() << "triangle " << i << " corner " << k);
            const float* v = arrays.vertices.data() + (3 * i + std::size_t(k)) * kTriangleVertexFloats;
            const FeedbackVertex& want = gl[i][std::size_t(k)];
            EXPECT_NEAR(v[0], want.x, 1e-4);
            EXPECT_NEAR(v[1], want.y, 1e-4);
            EXPECT_NEAR(v[3], want.r, 1e-5);
            EXPECT_NEAR(v[4], want.g, 1e-5);
            EXPECT_NEAR(v[5], want.b, 1e-5);
            EXPECT_NEAR(v[6], want.s, 1e-6);
            EXPECT_NEAR(v[7], want.t, 1e-6);
        }
    }
    // Drawing again gives the same arrays, not more of them.
    const std::vector<float> once = arrays.vertices;
    draw_model(m, dc, arrays);
    EXPECT_EQ(arrays.vertices, once);
}

TEST_F(TriangleArraysTest, OneBatchPerTextureBindUnderTheUploadsNames) {
    ModelInstance m;
    renderfix::load(m, three_mesh_model(), "triangle_batches", testgl::texture_uploader());
    TriangleArrays arrays;
    draw_model(m, dc, arrays);
    // The empty second mesh binds but draws nothing: no batch of its own.
    ASSERT_EQ(arrays.batches.size(), 2u);
    EXPECT_EQ(arrays.batches[0].texture, m.texture_names[0]);
    EXPECT_EQ(arrays.batches[0].first, 0u);
    EXPECT_EQ(arrays.batches[0].count, 3u * 5u);
    EXPECT_EQ(arrays.batches[1].texture, m.texture_names[0]);
    EXPECT_EQ(arrays.batches[1].first, 3u * 5u);
    EXPECT_EQ(arrays.batches[1].count, 3u);
    EXPECT_EQ(m.body_total(), 1);  // the draw's bookkeeping runs as with GL
}

}  // namespace
