// What ModelInstance::draw hands to GL, captured in feedback mode: which
// submodels, which primitives, the texture coordinates and colours of every
// vertex, and the texture bound per mesh.
#include <GL/gl.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "model/model_format.h"
#include "model/texture_upload.h"
#include "render/draw_context.h"
#include "tests/render/render_fixture.h"
#include "tests/support/gl_context.h"

namespace {

using renderfix::add_normal;
using renderfix::add_vertex;
using renderfix::FeedbackVertex;
using renderfix::Triangle;

// Absolute tolerance for positions. The points a test must tell apart differ by at least 0.2 in x
// or y, so a vertex cannot match two of them.
constexpr float kTol = 1e-4f;

class DrawTest : public ::testing::Test {
protected:
    // A fatal failure in SetUp makes gtest skip the test body, so no GL call below runs without a
    // current context.
    void SetUp() override { ASSERT_TRUE(testgl::make_current()); }
    // gtest builds a new fixture object for each test, so the draw counter and whatever else the
    // context holds do not carry over between tests.
    DrawContext dc;
};

// Compares x and y only; points that differ in z alone would be taken for the same vertex.
bool at(const FeedbackVertex& v, float x, float y) { return std::fabs(v.x - x) < kTol && std::fabs(v.y - y) < kTol; }

// The lowest x and y of a triangle: the corner of a triangle_submodel.
std::pair<float, float> corner(const Triangle& t) {
    // Seeded from the first vertex rather than from 0, so a triangle lying wholly at positive
    // coordinates still reports its own minimum.
    float x = t[0].x, y = t[0].y;
    for (const FeedbackVertex& v : t) {
        x = std::min(x, v.x);
        y = std::min(y, v.y);
    }
    // The two minima are taken separately, so the pair need not be a vertex: (0.2, 0), (0, 0.2),
    // (0.2, 0.2) gives (0, 0).
    return {x, y};
}

// A single mesh holding what `commands` draws over vertices at `points`
// (z = 0), all sharing normal 0 (facing +z).
model_writer::Model stream_model(const std::vector<model_writer::Vec>& points, std::vector<std::int16_t> commands) {
    // The commands go in as given: the caller writes the run counts and the closing 0, and must
    // use normal index 0 for every vertex. Texture 0 is 8 x 8 unless the caller replaces it before
    // loading.
    model_writer::Model model = renderfix::one_bone_model();
    model.textures.push_back(renderfix::solid_texture(8, 8, {255, 255, 255}));
    model_writer::Submodel sm;
    sm.name = "stream";
    // The mesh has to exist before its normal is added and its commands are assigned, as both
    // address mesh 0.
    sm.meshes.resize(1);
    for (const model_writer::Vec& p : points) add_vertex(sm, p);
    add_normal(sm, 0, {0, 0, 1});
    sm.meshes[0].commands = std::move(commands);
    model.body_parts.push_back(model_writer::BodyPart{"part", 1, {sm}});
    return model;
}

TEST_F(DrawTest, BodyNumberDrawsOneSubmodelPerPartAtItsBone) {
    // The bone sits at y = 0.25: the pose must reach the vertices.
    model_writer::Model model = renderfix::one_bone_model({0, 0.25f, 0});
    model.textures.push_back(renderfix::solid_texture(8, 8, {255, 255, 255}));
    model_writer::BodyPart low{"low", 1, {}};
    // Every submodel starts at its own x (-0.8 and -0.6 here, 0, 0.2 and 0.4 in the second part),
    // so the corner of a captured triangle tells which one was chosen.
    for (int i = 0; i < 2; ++i) low.submodels.push_back(renderfix::triangle_submodel(-0.8f + 0.2f * i, 0));
    model_writer::BodyPart high{"high", 2, {}};
    for (int i = 0; i < 3; ++i) high.submodels.push_back(renderfix::triangle_submodel(0.2f * i, 0));
    model.body_parts = {low, high};
    ModelInstance m;
    renderfix::load(m, model, "bodies_gl", testgl::texture_uploader());

    // The highest of the 2 x 3 = 6 body numbers, 0 to 5; it selects the last submodel of both
    // parts.
    m.set_body(5);
    const std::vector<Triangle> tris = renderfix::capture_draw(m, dc);
    ASSERT_EQ(tris.size(), 2u);
    // Submodel 5 / 1 mod 2 = 1 of the first part, 5 / 2 mod 3 = 2 of the second.
    EXPECT_NEAR(corner(tris[0]).first, -0.6f, kTol);
    EXPECT_NEAR(corner(tris[1]).first, 0.4f, kTol);
    EXPECT_NEAR(corner(tris[0]).second, 0.25f, kTol);
    EXPECT_NEAR(corner(tris[1]).second, 0.25f, kTol);
    // Asked after the draw, since the total comes from the span a draw leaves in the instance: 2
    // submodels times 3.
    EXPECT_EQ(m.body_total(), 6);
}

TEST_F(DrawTest, NegativeCountsDrawFansAndPositiveCountsStrips) {
    const std::vector<model_writer::Vec> points = {{0, 0, 0},     {0.2f, 0, 0},  {0.2f, 0.2f, 0}, {0, 0.2f, 0},
                                                   {0.5f, 0, 0},  {0.7f, 0, 0},  {0.5f, 0.2f, 0}, {0.7f, 0.2f, 0},
                                                   {-0.5f, 0, 0}, {-0.3f, 0, 0}, {-0.5f, 0.2f, 0}};
    std::vector<std::int16_t> cmd;
    // A fan over corners listed around the square gives (0, 1, 2) and (0, 2, 3). Read as a strip,
    // the second triangle would be (1, 2, 3), so the two kinds cannot be confused.
    cmd.push_back(-4);
    for (int v = 0; v < 4; ++v) model_writer::push_vertex(cmd, v, 0, 0, 0);
    // A strip gives (4, 5, 6) and (5, 6, 7), where a fan would give (4, 6, 7) second. The run
    // follows the fan directly, so a reader that miscounts the fan's vertices goes wrong here.
    cmd.push_back(4);
    for (int v = 4; v < 8; ++v) model_writer::push_vertex(cmd, v, 0, 0, 0);
    cmd.push_back(3);
    for (int v = 8; v < 11; ++v) model_writer::push_vertex(cmd, v, 0, 0, 0);
    cmd.push_back(0);
    ModelInstance m;
    renderfix::load(m, stream_model(points, cmd), "fan_strip", testgl::texture_uploader());

    const std::vector<Triangle> tris = renderfix::capture_draw(m, dc);
    ASSERT_EQ(tris.size(), 5u);
    // Each triangle as the sorted indices of its corners.
    std::vector<std::vector<int>> got;
    for (const Triangle& t : tris) {
        std::vector<int> ids;
        for (const FeedbackVertex& v : t) {
            // A corner that matches no point adds no index, which leaves a short list and fails
            // the comparison below.
            for (int i = 0; i < int(points.size()); ++i) {
                if (at(v, points[i].x, points[i].y)) ids.push_back(i);
            }
        }
        // Sorting drops the winding and the starting corner from the comparison; the order in
        // which triangles are drawn still counts.
        std::sort(ids.begin(), ids.end());
        got.push_back(ids);
    }
    const std::vector<std::vector<int>> expected = {{0, 1, 2}, {0, 2, 3}, {4, 5, 6}, {5, 6, 7}, {8, 9, 10}};
    EXPECT_EQ(got, expected);
}

// Uploads a 4 x 4 white image whatever the record's size, as a resampler
// would for a large texture, under names no real upload reaches (from the
// GLuint `user` points to).
std::int32_t upload_small_image(void* user, const std::uint8_t*, const std::uint8_t*, const std::uint8_t*) {
    // A reference to the caller's counter, so each upload advances it: the first call returns
    // 50000 and leaves 50001 for the next.
    GLuint& next = *static_cast<GLuint*>(user);
    GLubyte texels[4 * 4 * 4];
    std::fill(std::begin(texels), std::end(texels), GLubyte(255));
    glBindTexture(GL_TEXTURE_2D, next);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 4, 4, 0, GL_RGBA, GL_UNSIGNED_BYTE, texels);
    return std::int32_t(next++);
}

TEST_F(DrawTest, TextureCoordinatesDivideByTheStoredSizeNotTheUploadedOne) {
    const std::vector<model_writer::Vec> points = {{0, 0, 0}, {0.2f, 0, 0}, {0, 0.2f, 0}};
    std::vector<std::int16_t> cmd = {3};
    // 64 / 128 = 0.5 and 16 / 64 = 0.25; dividing by the uploaded size of 4 would give 16 and 4
    // instead.
    model_writer::push_vertex(cmd, 0, 0, 64, 16);
    model_writer::push_vertex(cmd, 1, 0, 128, 64);
    // A negative coordinate keeps its sign: -32 / 128 = -0.25, neither wrapped nor clamped.
    model_writer::push_vertex(cmd, 2, 0, -32, 0);
    cmd.push_back(0);
    model_writer::Model model = stream_model(points, cmd);
    model.textures[0] = renderfix::solid_texture(128, 64, {255, 255, 255});
    ModelInstance m;
    GLuint next_name = 50000;
    renderfix::load(m, model, "texcoords", mdl::TextureUploader{upload_small_image, &next_name});
    // Checks the premise first: unless GL really holds a 4 texel wide image, the stored and
    // uploaded sizes would not differ and the test would show nothing.
    GLint uploaded_width = 0;
    glBindTexture(GL_TEXTURE_2D, GLuint(m.texture_names[0]));
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &uploaded_width);
    ASSERT_EQ(uploaded_width, 4);

    const std::vector<Triangle> tris = renderfix::capture_draw(m, dc);
    ASSERT_EQ(tris.size(), 1u);
    const struct {
        float x, y, s, t;
    } expected[] = {{0, 0, 0.5f, 0.25f}, {0.2f, 0, 1, 1}, {0, 0.2f, -0.25f, 0}};
    for (const auto& e : expected) {
        // Looked up by position, so the order of the vertices within the triangle is not part of
        // the test.
        const auto v = std::find_if(tris[0].begin(), tris[0].end(),
                                    [&](const FeedbackVertex& f) { return at(f, e.x, e.y); });
        ASSERT_NE(v, tris[0].end());
        EXPECT_FLOAT_EQ(v->s, e.s);
        EXPECT_FLOAT_EQ(v->t, e.t);
    }
}

TEST_F(DrawTest, ChromeMeshesTakeChromePairsAndLightFollowsTheNormalIndex) {
    // The bone above the origin gives right = -x and up = +y.
    model_writer::Model model = renderfix::one_bone_model({0, 0, 0.5f});
    // Width and height differ so that swapping them shows: chrome (64, 32) becomes (1, 1), (32,
    // 64) becomes (0.5, 2) and (32, 32) becomes (0.5, 1).
    model.textures.push_back(renderfix::solid_texture(64, 32, {255, 255, 255}, mdl::TEX_FLAT | mdl::TEX_CHROME));
    model.textures.push_back(renderfix::solid_texture(8, 8, {255, 255, 255}));
    model_writer::Submodel sm;
    sm.name = "chrome";
    sm.meshes.resize(2);
    sm.meshes[0].skin_ref = 0;
    sm.meshes[1].skin_ref = 1;
    const std::vector<model_writer::Vec> points = {{0, 0, 0},    {0.2f, 0, 0}, {0, 0.2f, 0},
                                                   {0.5f, 0, 0}, {0.7f, 0, 0}, {0.5f, 0.2f, 0}};
    for (const model_writer::Vec& p : points) add_vertex(sm, p);
    add_normal(sm, 0, {-1, 0, 0});  // chrome (64, 32)
    add_normal(sm, 0, {0, 1, 0});   // chrome (32, 64)
    add_normal(sm, 0, {0, 0, 1});   // chrome (32, 32)
    // Normals are numbered through the whole submodel, so this one is index 3 although it is the
    // first of mesh 1.
    add_normal(sm, 1, {0, 0, 1});   // plain, faces the light
    auto& chrome_cmd = sm.meshes[0].commands;
    chrome_cmd.push_back(3);
    for (int v = 0; v < 3; ++v) model_writer::push_vertex(chrome_cmd, v, v, 7, 3);  // stored s, t ignored
    chrome_cmd.push_back(0);
    auto& plain_cmd = sm.meshes[1].commands;
    plain_cmd.push_back(3);
    // The stored pair counts here: 4 / 8 = 0.5 and 2 / 8 = 0.25 on the 8 x 8 texture.
    for (int v = 3; v < 6; ++v) model_writer::push_vertex(plain_cmd, v, 3, 4, 2);
    plain_cmd.push_back(0);
    model.body_parts.push_back(model_writer::BodyPart{"part", 1, {sm}});
    ModelInstance m;
    renderfix::load(m, model, "chrome_gl", testgl::texture_uploader());

    const std::vector<Triangle> tris = renderfix::capture_draw(m, dc);
    ASSERT_EQ(tris.size(), 2u);
    // The flat value holds whichever way the normal points, hence one number for three different
    // normals; 224 is the full light, 32 ambient plus 192 shade.
    const float flat = float(185.6 / 255.0);
    const float lit = float(224.0 / 255.0);
    const struct {
        float x, y, s, t, light;
    } expected[] = {
        {0, 0, 1, 1, flat},       {0.2f, 0, 0.5f, 2, flat},    {0, 0.2f, 0.5f, 1, flat},
        {0.5f, 0, 0.5f, 0.25f, lit}, {0.7f, 0, 0.5f, 0.25f, lit}, {0.5f, 0.2f, 0.5f, 0.25f, lit},
    };
    for (const auto& e : expected) {
        const FeedbackVertex* found = nullptr;
        for (const Triangle& t : tris) {
            for (const FeedbackVertex& v : t) {
                if (at(v, e.x, e.y)) found = &v;
            }
        }
        ASSERT_NE(found, nullptr) << "vertex at " << e.x << ", " << e.y;
        EXPECT_FLOAT_EQ(found->s, e.s) << "vertex at " << e.x << ", " << e.y;
        EXPECT_FLOAT_EQ(found->t, e.t) << "vertex at " << e.x << ", " << e.y;
        EXPECT_NEAR(found->r, e.light, 1e-6f);
        EXPECT_NEAR(found->g, e.light, 1e-6f);
        EXPECT_NEAR(found->b, e.light, 1e-6f);
        EXPECT_EQ(found->a, 1.0f);
    }
}

TEST_F(DrawTest, SkinOutsideTheFamiliesDrawsWithTheFirstAndIsReset) {
    const std::vector<model_writer::Vec> points = {{0, 0, 0}, {0.2f, 0, 0}, {0, 0.2f, 0}};
    std::vector<std::int16_t> cmd = {3};
    // With s stored as 8, the result names the texture used: 8 / 8 = 1 for family 0, 8 / 16 = 0.5
    // for family 1.
    for (int v = 0; v < 3; ++v) model_writer::push_vertex(cmd, v, 0, 8, 8);
    cmd.push_back(0);
    model_writer::Model model = stream_model(points, cmd);
    model.textures.push_back(renderfix::solid_texture(16, 16, {255, 255, 255}));
    model.skins = {{0}, {1}};  // family 0: 8 x 8, family 1: 16 x 16
    ModelInstance m;
    renderfix::load(m, model, "skins_gl", testgl::texture_uploader());

    const struct {
        std::int32_t skin;
        float s;
        std::int32_t after;
    } cases[] = {{1, 0.5f, 1}, {2, 1.0f, 0}};  // the rule's full table: the submodel passes' test
    for (const auto& c : cases) {
        m.skin = c.skin;
        const std::vector<Triangle> tris = renderfix::capture_draw(m, dc);
        ASSERT_EQ(tris.size(), 1u);
        EXPECT_FLOAT_EQ(tris[0][0].s, c.s) << "skin " << c.skin;
        EXPECT_EQ(m.skin, c.after) << "skin " << c.skin;
    }
}

TEST_F(DrawTest, EmptyStreamBindsItsTextureAndDrawsNothing) {
    model_writer::Model model = renderfix::one_bone_model();
    model.textures.push_back(renderfix::solid_texture(8, 8, {255, 0, 0}));
    model.textures.push_back(renderfix::solid_texture(8, 8, {0, 255, 0}));
    model_writer::Submodel sm = renderfix::triangle_submodel(0, 0);
    // The second mesh uses the second texture, and its stream is nothing but the terminating 0.
    sm.meshes.push_back(model_writer::Mesh{1, 0, {0}});
    model.body_parts.push_back(model_writer::BodyPart{"part", 1, {sm}});
    ModelInstance m;
    renderfix::load(m, model, "empty_stream", testgl::texture_uploader());
    const GLint first = m.texture_names[0];
    const GLint second = m.texture_names[1];
    ASSERT_NE(first, second);

    // Clears the binding left by loading, so the name read back below can only come from the draw.
    glBindTexture(GL_TEXTURE_2D, 0);
    EXPECT_EQ(renderfix::capture_draw(m, dc).size(), 1u);
    GLint bound = -1;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
    // Meshes are drawn in order and the binding is not put back, so the empty last mesh decides
    // what stays bound.
    EXPECT_EQ(bound, second);
}

TEST_F(DrawTest, PlacementAppliesAndGLStateIsRestored) {
    model_writer::Model model = renderfix::one_bone_model();
    model.textures.push_back(renderfix::solid_texture(8, 8, {255, 255, 255}));
    model.body_parts.push_back(model_writer::BodyPart{"part", 1, {renderfix::triangle_submodel(0.3f, 0)}});
    ModelInstance m;
    renderfix::load(m, model, "placement", testgl::texture_uploader());

    m.origin = Vec3{{0.1f, 0.2f, 0}};
    std::vector<Triangle> tris = renderfix::capture_draw(m, dc);
    ASSERT_EQ(tris.size(), 1u);
    EXPECT_NEAR(corner(tris[0]).first, 0.4f, kTol);
    EXPECT_NEAR(corner(tris[0]).second, 0.2f, kTol);

    // A quarter turn about z takes the corner (0.3, 0) to (0, 0.3).
    m.angles = Vec3{{0, 90, 0}};
    tris = renderfix::capture_draw(m, dc);
    ASSERT_EQ(tris.size(), 1u);
    // 0 + 0.1 and 0.3 + 0.2: the model is turned first and then moved. The other order would put
    // the vertex at (-0.2, 0.4). The first vertex is read directly because corner() may pick a
    // different point once the triangle is turned.
    EXPECT_NEAR(tris[0][0].x, 0.1f, kTol);
    EXPECT_NEAR(tris[0][0].y, 0.5f, kTol);

    GLint depth = 0, env = 0, cull_mode = 0;
    glGetIntegerv(GL_MODELVIEW_STACK_DEPTH, &depth);
    glGetTexEnviv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, &env);
    glGetIntegerv(GL_CULL_FACE_MODE, &cull_mode);
    // Depth 1 is the bottom of the modelview stack, so each matrix pushed has been popped.
    EXPECT_EQ(depth, 1);
    // GL itself starts with GL_MODULATE and GL_BACK, so this mode and the cull mode below are not
    // just untouched defaults.
    EXPECT_EQ(env, GL_REPLACE);
    EXPECT_EQ(cull_mode, GL_FRONT);
    EXPECT_FALSE(glIsEnabled(GL_CULL_FACE));
}

TEST_F(DrawTest, ModelWithoutBodyPartsOnlyCountsTheDraw) {
    model_writer::Model model = renderfix::one_bone_model();
    model.textures.push_back(renderfix::solid_texture(8, 8, {255, 255, 255}));
    ModelInstance m;
    renderfix::load(m, model, "no_parts", testgl::texture_uploader());
    // A value no draw of this model would compute, so finding it again shows that the span was
    // left alone.
    m.body_span = 7;  // as left by an earlier draw
    const std::int32_t before = dc.draw_count;
    EXPECT_TRUE(renderfix::capture_draw(m, dc).empty());
    // The counter moves even when nothing is drawn; chrome vectors are cached per draw by this
    // number, so each draw needs a new one.
    EXPECT_EQ(dc.draw_count, before + 1);
    EXPECT_EQ(m.body_total(), 7);
}

}  // namespace
