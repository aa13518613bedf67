// The CPU side of drawing: submodel selection, the skin rule, the vertex
// pass and the lighting pass, with bone transforms set by hand (no GL).
#include <gtest/gtest.h>

#include <cmath>

#include "model/model_format.h"
#include "pose/pose.h"
#include "render/draw_context.h"
#include "render/submodel_passes.h"
#include "tests/model/fixture_files.h"
#include "tests/render/render_fixture.h"
#include "tests/support/fault_fixtures.h"

namespace {

using renderfix::add_normal;
using renderfix::add_vertex;

Mat34 translation(float x, float y, float z) {
    return Mat34{{{1, 0, 0, x}, {0, 1, 0, y}, {0, 0, 1, z}}};
}

// Three meshes over three skin slots; family 0 names textures 0, 1, 2 and
// family 1 names 2, 1, 0. Texture 0 is plain, 1 flat and chrome, 2 chrome.
model_writer::Model pass_model() {
    model_writer::Model model = renderfix::one_bone_model();
    model.bones.push_back(model.bones[0]);
    model.sequences[0].anims[0].bones.resize(2);
    model.textures.push_back(renderfix::solid_texture(4, 4, {255, 0, 0}));
    model.textures.push_back(renderfix::solid_texture(4, 4, {0, 255, 0}, mdl::TEX_FLAT | mdl::TEX_CHROME));
    model.textures.push_back(renderfix::solid_texture(4, 4, {0, 0, 255}, mdl::TEX_CHROME));
    model.skins = {{0, 1, 2}, {2, 1, 0}};

    model_writer::Submodel sm;
    sm.name = "passes";
    sm.meshes.resize(3);
    add_vertex(sm, {1, 0, 0}, 0);
    add_vertex(sm, {0, 1, 0}, 1);
    add_vertex(sm, {0, 0, 2}, 1);
    add_normal(sm, 0, {0, 0, -1}, 0);  // n0
    add_normal(sm, 0, {0, 0, 1}, 0);   // n1
    add_normal(sm, 1, {0, 0, -1}, 0);  // n2
    add_normal(sm, 1, {-1, 0, 0}, 0);  // n3
    add_normal(sm, 2, {0, 0, -1}, 1);  // n4
    for (int i = 0; i < 3; ++i) {
        auto& cmd = sm.meshes[i].commands;
        sm.meshes[i].skin_ref = i;
        cmd.push_back(3);
        for (int v = 0; v < 3; ++v) model_writer::push_vertex(cmd, v, i == 2 ? 4 : 2 * i, 0, 0);
        cmd.push_back(0);
    }
    model_writer::BodyPart part;
    part.name = "part";
    part.submodels.push_back(sm);
    model.body_parts.push_back(part);
    return model;
}

class PassTest : public ::testing::Test {
protected:
    void SetUp() override {
        renderfix::load(m, pass_model(), "passes");
        m.select_submodel(0);
    }
    // Index of the texture a mesh draws with, from the record's address.
    int texture_index(SkinRow row, int mesh) {
        const mdl::MeshRecord rec{m.header.data() + m.submodel.mesh_offset() + mdl::MeshRecord::kSize * mesh};
        const mdl::TextureRecord tex = mesh_texture(row, rec);
        return int((tex.at - renderfix::texture_record(m, 0).at) / mdl::TextureRecord::kSize);
    }
    ModelInstance m;
    DrawContext dc;
};

TEST_F(PassTest, VertexPassMovesEachVertexByItsBone) {
    m.pose.bone_transform[0] = translation(1, 2, 3);
    // Bone 1: a quarter turn about x (y goes to z), placed at (0, 0, 5).
    m.pose.bone_transform[1] = Mat34{{{1, 0, 0, 0}, {0, 0, -1, 0}, {0, 1, 0, 5}}};
    transform_vertices(m, dc);
    EXPECT_TRUE(vec_close(dc.world_vertex[0], Vec3{{2, 2, 3}}));
    EXPECT_TRUE(vec_close(dc.world_vertex[1], Vec3{{0, 0, 6}}));
    EXPECT_TRUE(vec_close(dc.world_vertex[2], Vec3{{0, -2, 5}}));
}

TEST_F(PassTest, LightingPassRunsOneNormalIndexAcrossMeshes) {
    m.pose.bone_transform[0] = translation(0, 0, 1);
    m.pose.bone_transform[1] = translation(0, 0, 0);
    ++dc.draw_count;
    m.setup_lights(dc);
    dc.light_color = Vec3{{1, 0.5f, 0.25f}};  // the pass must scale by the colour
    for (auto& st : dc.chrome_st) st[0] = st[1] = -77;

    light_normals(m, dc, resolve_skin_row(m));

    const auto expect_light = [this](int n, double value_255) {
        const float lv = float(value_255 / 255.0);
        EXPECT_FLOAT_EQ(dc.light_value[n][0], lv) << "normal " << n;
        EXPECT_FLOAT_EQ(dc.light_value[n][1], lv * 0.5f) << "normal " << n;
        EXPECT_FLOAT_EQ(dc.light_value[n][2], lv * 0.25f) << "normal " << n;
    };
    expect_light(0, 32);
    expect_light(1, 224);
    expect_light(2, 185.6);  // flat, whatever the direction
    expect_light(3, 185.6);
    expect_light(4, 32);  // chrome alone does not change the light

    // Chrome pairs only for the normals of chrome meshes, at their own index.
    // Bone 0 sits above the origin (right = -x, up = +y); bone 1 at the origin.
    const std::int32_t expected[5][2] = {{-77, -77}, {-77, -77}, {32, 32}, {64, 32}, {32, 32}};
    for (int n = 0; n < 5; ++n) {
        EXPECT_EQ(dc.chrome_st[n][0], expected[n][0]) << "normal " << n;
        EXPECT_EQ(dc.chrome_st[n][1], expected[n][1]) << "normal " << n;
    }
}

TEST_F(PassTest, SkinRowOutsideTheFamiliesFallsBackToTheFirstAndResets) {
    struct Case {
        std::int32_t skin;
        int mesh0_texture;
        std::int32_t skin_after;
    };
    const Case cases[] = {{0, 0, 0}, {1, 2, 1}, {2, 0, 0}, {7, 0, 0}, {-1, 0, 0}};
    for (const Case& c : cases) {
        m.skin = c.skin;
        const SkinRow row = resolve_skin_row(m);
        EXPECT_EQ(texture_index(row, 0), c.mesh0_texture) << "skin " << c.skin;
        EXPECT_EQ(texture_index(row, 1), 1) << "skin " << c.skin;
        EXPECT_EQ(m.skin, c.skin_after) << "skin " << c.skin;
    }
}

// The passes widen each bone's matrix and light direction once per run of
// vertices or normals of that bone; with bones switching back and forth the
// results must still be exactly those of the kernel, vertex by vertex and
// normal by normal.
TEST(SubmodelPasses, MatchTheKernelBitForBitWhateverTheBoneOrder) {
    model_writer::Model model = renderfix::one_bone_model();
    model.bones.push_back(model.bones[0]);
    model.bones.push_back(model.bones[0]);
    model.sequences[0].anims[0].bones.resize(3);
    model.textures.push_back(renderfix::solid_texture(4, 4, {255, 255, 255}));
    model_writer::Submodel sm;
    sm.name = "mixed";
    sm.meshes.resize(1);
    const std::uint8_t order[] = {0, 0, 1, 0, 2, 2, 1, 1, 0, 2, 1};
    float f = 0.37f;
    for (std::uint8_t b : order) {
        add_vertex(sm, {f * 13, -f * 7, f * f * 29}, b);
        add_normal(sm, 0, {f, 1 - f, -0.6f * f}, b);
        f = f * 1.9f - std::floor(f * 1.9f) - 0.5f;
    }
    sm.meshes[0].commands = {3};
    for (int v = 0; v < 3; ++v) model_writer::push_vertex(sm.meshes[0].commands, v, v, 0, 0);
    sm.meshes[0].commands.push_back(0);
    model.body_parts.push_back(model_writer::BodyPart{"part", 1, {sm}});
    ModelInstance m;
    DrawContext dc;
    renderfix::load(m, model, "bone_order");
    m.select_submodel(0);

    m.pose.bone_transform[0] = Mat34{{{0.36f, 0.48f, -0.8f, 3.1f}, {-0.8f, 0.6f, 0, -1.7f}, {0.48f, 0.64f, 0.6f, 0.3f}}};
    m.pose.bone_transform[1] = Mat34{{{0, -1, 0, 0.25f}, {1, 0, 0, 9}, {0, 0, 1, -4}}};
    m.pose.bone_transform[2] = Mat34{{{0.6f, 0, 0.8f, -2}, {0, 1, 0, 0.5f}, {-0.8f, 0, 0.6f, 7}}};
    m.setup_lights(dc);
    transform_vertices(m, dc);
    light_normals(m, dc, resolve_skin_row(m));

    const std::uint8_t* base = m.header.data();
    for (int i = 0; i < int(sizeof order); ++i) {
        Vec3 expected;
        vec_transform(load_vec3(base + m.submodel.vertex_offset() + 12 * i), m.pose.bone_transform[order[i]], expected);
        for (int c = 0; c < 3; ++c) EXPECT_EQ(dc.world_vertex[i][c], expected[c]) << "vertex " << i;
        const float lv = m.shade_normal(dc, order[i], 0, load_vec3(base + m.submodel.normal_offset() + 12 * i));
        EXPECT_EQ(dc.light_value[i][0], lv) << "normal " << i;
    }
}

// Body parts of 2 submodels (divisor 1) and 3 submodels (divisor 2).
TEST(SelectSubmodel, BodyNumberIsMixedRadix) {
    model_writer::Model model = renderfix::one_bone_model();
    model.textures.push_back(renderfix::solid_texture(4, 4, {255, 255, 255}));
    model_writer::BodyPart low{"low", 1, {renderfix::triangle_submodel(0, 0), renderfix::triangle_submodel(0, 0)}};
    model_writer::BodyPart high{"high", 2, {}};
    for (int i = 0; i < 3; ++i) high.submodels.push_back(renderfix::triangle_submodel(0, 0));
    model.body_parts = {low, high};
    ModelInstance m;
    renderfix::load(m, model, "bodies");

    const auto submodel_index = [&m](int part) {
        const mdl::BodyPartRecord bp{m.header.data() + m.main_header().body_part_offset() +
                                     mdl::BodyPartRecord::kSize * part};
        return int((m.submodel.at - (m.header.data() + bp.submodel_offset())) / mdl::SubmodelRecord::kSize);
    };
    struct Case {
        std::int32_t body;
        int low, high;
    };
    // -1 would index before the array; it is folded into range instead.
    const Case cases[] = {{0, 0, 0}, {1, 1, 0}, {2, 0, 1}, {3, 1, 1}, {4, 0, 2}, {5, 1, 2}, {6, 0, 0}, {-1, 1, 0}};
    for (const Case& c : cases) {
        m.set_body(c.body);
        m.select_submodel(0);
        EXPECT_EQ(submodel_index(0), c.low) << "body " << c.body;
        EXPECT_EQ(m.body_total(), 2);
        m.select_submodel(1);
        EXPECT_EQ(submodel_index(1), c.high) << "body " << c.body;
        EXPECT_EQ(m.body_total(), 6);
        // A part past the end (or before the start) means the first part.
        m.select_submodel(2);
        EXPECT_EQ(submodel_index(0), c.low) << "body " << c.body;
        EXPECT_EQ(m.body_total(), 2);
        m.select_submodel(-1);
        EXPECT_EQ(submodel_index(0), c.low) << "body " << c.body;
    }
}

// Without body parts there is no record to select from: body_part_offset is
// then unchecked, and here points at header bytes that look like a part (and
// then like one whose divisor is 0). Any caller may select; nothing changes.
TEST(SelectSubmodel, WithoutBodyPartsDoesNothing) {
    for (const std::int32_t divisor : {1, 0}) {
        const model_writer::Files built = faults::part_in_the_header(divisor);
        ASSERT_EQ(model_writer::get_i32(built.main, mdl::ModelHeader::kBodyPartCount), 0);
        fixture::serve(built, "none.mdl");
        ModelInstance m;
        const mdl::LoadError err = m.load_with("none.mdl", fixture::memory_reader, nullptr);
        ASSERT_FALSE(err) << err.message();
        m.set_body(3);
        for (int part : {0, 1, -1}) m.select_submodel(part);
        EXPECT_EQ(m.body_total(), 0) << "divisor " << divisor;
        EXPECT_EQ(m.submodel.at, nullptr) << "divisor " << divisor;
    }
}

}  // namespace
