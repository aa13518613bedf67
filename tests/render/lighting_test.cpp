// Light values and chrome coordinates of single normals, with bone
// transforms set by hand (no pose evaluation, no GL).
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstring>
#include <limits>

#include "model/model_format.h"
#include "pose/pose.h"
#include "render/lighting.h"
#include "render/draw_context.h"
#include "tests/render/render_fixture.h"

namespace {

Mat34 translation(float x, float y, float z) {
    return Mat34{{{1, 0, 0, x}, {0, 1, 0, y}, {0, 0, 1, z}}};
}

// A quarter turn about x (y goes to z) at the origin.
Mat34 quarter_turn_x() { return Mat34{{{1, 0, 0, 0}, {0, 0, -1, 0}, {0, 1, 0, 0}}}; }

// A quarter turn about z (x goes to y), placed at (0, 0, 1).
Mat34 quarter_turn_z_at_z1() { return Mat34{{{0, -1, 0, 0}, {1, 0, 0, 0}, {0, 0, 1, 1}}}; }

class LightingTest : public ::testing::Test {
protected:
    void SetUp() override {
        model_writer::Model model = renderfix::one_bone_model();
        model.bones.push_back(model.bones[0]);  // bone 1, child of nothing: a second root
        model.sequences[0].anims[0].bones.resize(2);
        // Without textures of its own the model would ask for a texture file.
        model.textures.push_back(renderfix::solid_texture(4, 4, {255, 255, 255}));
        renderfix::load(m, model, "lighting");
    }
    ModelInstance m;
    DrawContext dc;
};

TEST_F(LightingTest, ShadeValuesFollowTheSoftenedLambertFalloff) {
    m.pose.bone_transform[0] = translation(5, 6, 7);  // translation must not matter
    m.pose.bone_transform[1] = quarter_turn_x();
    m.setup_lights(dc);
    EXPECT_EQ(dc.ambient_light, 32);
    EXPECT_EQ(dc.shade_light, 192.0f);

    struct Case {
        const char* what;
        int bone;
        std::int32_t flags;
        Vec3 normal;
        double expected_255;  // light value times 255
    };
    // Light travels along -z in model space; c = normal . light direction.
    const Case cases[] = {
        {"c = 1: along the light", 0, 0, {{0, 0, -1}}, 32},
        {"c = -1: facing the light", 0, 0, {{0, 0, 1}}, 224},
        {"c = 0: perpendicular", 0, 0, {{1, 0, 0}}, 160},
        {"c = 0.5", 0, 0, {{0, 0, -0.5f}}, 96},
        {"c = -0.5: falloff term exactly 0", 0, 0, {{0, 0, 0.5f}}, 224},
        {"c = -3: no lower clamp needed", 0, 0, {{0, 0, 3}}, 224},
        {"length 2 along the light: c clamped to 1", 0, 0, {{0, 0, -2}}, 32},
        {"flat, facing away", 0, mdl::TEX_FLAT, {{0, 0, -1}}, 185.6},
        {"flat, facing the light", 0, mdl::TEX_FLAT, {{0, 0, 1}}, 185.6},
        {"flat with chrome", 0, mdl::TEX_FLAT | mdl::TEX_CHROME, {{1, 0, 0}}, 185.6},
        {"chrome alone is lit normally", 0, mdl::TEX_CHROME, {{0, 0, -1}}, 32},
        // Bone 1 turns y into z: its bone-space -y points along model -z.
        {"rotated bone: bone-space -y is model -z", 1, 0, {{0, -1, 0}}, 32},
        {"rotated bone: bone-space +y faces the light", 1, 0, {{0, 1, 0}}, 224},
        {"rotated bone: bone-space z is perpendicular", 1, 0, {{0, 0, 1}}, 160},
    };
    for (const Case& c : cases) {
        EXPECT_FLOAT_EQ(m.shade_normal(dc, c.bone, c.flags, c.normal), float(c.expected_255 / 255.0)) << c.what;
    }
}

// The lighting pass lights a mesh's normals in pairs; every pair and the odd
// one at the end must match the single-normal path bit for bit.
TEST_F(LightingTest, PairwiseLightMatchesSingleNormals) {
    m.setup_lights(dc);
    const LightTerms k = light_terms(dc);
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    struct Case {
        double dot;
        double expected_255;
    };
    const Case cases[] = {{1, 32},    {-1, 224},  {0, 160},       {0.5, 96},  {-0.5, 224}, {2, 32},   {-3, 224},
                          {nan, 224}, {inf, 32},  {-inf, 224},    {0.25, 128}, {-0.25, 192}, {0.75, 64}};
    constexpr int kCount = int(sizeof cases / sizeof cases[0]);
    static_assert(kCount % 2 == 1, "an odd count exercises the tail");
    double dots[kCount];
    float lights[kCount];
    for (int i = 0; i < kCount; ++i) dots[i] = cases[i].dot;
    light_from_dots(k, dots, lights, kCount);
    for (int i = 0; i < kCount; ++i) {
        const float single = light_from_dot(k, cases[i].dot);
        EXPECT_EQ(std::memcmp(&lights[i], &single, sizeof single), 0) << "dot " << cases[i].dot;
        EXPECT_FLOAT_EQ(lights[i], float(cases[i].expected_255 / 255.0)) << "dot " << cases[i].dot;
    }
}

TEST_F(LightingTest, SetupLightsTurnsTheLightIntoEachBoneSpace) {
    m.pose.bone_transform[0] = translation(1, 2, 3);
    m.pose.bone_transform[1] = quarter_turn_x();
    m.setup_lights(dc);
    EXPECT_TRUE(vec_close(dc.bone_light_dir[0], Vec3{{0, 0, -1}}));
    EXPECT_TRUE(vec_close(dc.bone_light_dir[1], Vec3{{0, -1, 0}}));
    EXPECT_TRUE(vec_close(dc.light_color, Vec3{{1, 1, 1}}));
}

class ChromeTest : public LightingTest {
protected:
    void SetUp() override {
        LightingTest::SetUp();
        ++dc.draw_count;  // a fresh draw: no stamp matches
    }
};

// One table over where the bone stands and how it is turned, and over the
// normal: s comes from the dot product with the bone's right vector, t from
// the up vector, -1 .. 1 onto 0 .. 64, saturating for non-finite products.
TEST_F(ChromeTest, CoordinatesFollowTheBoneAndTheNormal) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    // A bone straight above the origin: d = +z, so with the forward reference
    // axis up = d x ref = +y and right = d x up = -x.
    const Mat34 above = translation(0, 0, 1);
    struct Case {
        const char* what;
        Mat34 bone;
        Vec3 origin;
        Vec3 normal;
        std::int32_t s, t;
    } cases[] = {
        {"right . n = -1", above, {}, {{1, 0, 0}}, 0, 32},
        {"right . n = 0", above, {}, {{0, 0, 1}}, 32, 32},
        {"right . n = 0.5", above, {}, {{-0.5f, 0, 0}}, 48, 32},
        {"right . n = 1", above, {}, {{-1, 0, 0}}, 64, 32},
        {"right . n = -1.05: below the texture", above, {}, {{1.05f, 0, 0}}, -1, 32},
        {"up . n = -1", above, {}, {{0, -1, 0}}, 32, 0},
        {"up . n = 0.5", above, {}, {{0, 0.5f, 0}}, 32, 48},
        {"up . n = 1", above, {}, {{0, 1, 0}}, 32, 64},
        // Turned a quarter about z: model -x is bone-space +y and model +y
        // is bone-space +x.
        {"turned: bone-space +y is right", quarter_turn_z_at_z1(), {}, {{0, 1, 0}}, 64, 32},
        {"turned: bone-space +x is up", quarter_turn_z_at_z1(), {}, {{1, 0, 0}}, 32, 64},
        // A bone at the model's origin has no direction: the texture centre.
        {"bone at the origin", translation(0.5f, -2, 3), {{0.5f, -2, 3}}, {{1, 0, 0}}, 32, 32},
        {"bone at the origin, other normal", translation(0.5f, -2, 3), {{0.5f, -2, 3}}, {{0.6f, 0.8f, 0}}, 32, 32},
        {"NaN normal", above, {}, {{nan, nan, nan}}, 0, 0},
        // inf * 0 in the other dot product is NaN as well.
        {"-inf x", above, {}, {{-inf, 0, 0}}, INT_MAX, 0},
        {"-inf y", above, {}, {{0, -inf, 0}}, 0, INT_MIN},
        {"huge", above, {}, {{-1e30f, 1e30f, 0}}, INT_MAX, INT_MAX},
    };
    for (const Case& c : cases) {
        ++dc.draw_count;  // a new draw, so the vectors are computed for this bone
        m.origin = c.origin;
        m.pose.bone_transform[0] = c.bone;
        std::int32_t st[2] = {99, 99};
        m.chrome_coords(dc, 0, c.normal, st);
        EXPECT_EQ(st[0], c.s) << c.what;
        EXPECT_EQ(st[1], c.t) << c.what;
    }
}

TEST_F(ChromeTest, VectorsAreComputedOncePerBonePerDraw) {
    m.pose.bone_transform[0] = translation(0, 0, 1);
    m.pose.bone_transform[1] = translation(0, 0, 1);
    std::int32_t st[2];
    m.chrome_coords(dc, 0, Vec3{{-1, 0, 0}}, st);
    EXPECT_EQ(st[0], 64);

    // Within the same draw the first computation serves: moving the bone to
    // the origin (which would give 32) is not seen.
    m.pose.bone_transform[0] = translation(0, 0, 0);
    m.chrome_coords(dc, 0, Vec3{{-1, 0, 0}}, st);
    EXPECT_EQ(st[0], 64);
    // Bone 1 had no chrome normal yet in this draw: it computes its own.
    m.pose.bone_transform[1] = translation(0, 0, 0);
    m.chrome_coords(dc, 1, Vec3{{-1, 0, 0}}, st);
    EXPECT_EQ(st[0], 32);

    // The next draw computes again.
    ++dc.draw_count;
    m.chrome_coords(dc, 0, Vec3{{-1, 0, 0}}, st);
    EXPECT_EQ(st[0], 32);
}

}  // namespace
