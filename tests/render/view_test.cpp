// The shared frame code in a GL context without a window: the start-up
// render state, the view transform and one model frame.
#include <GL/gl.h>
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

#include "render/view.h"
#include "render/view_matrices.h"
#include "tests/support/figure_model.h"
#include "tests/support/gl_context.h"
#include "tests/support/temp_dir.h"

namespace {

struct Point {
    double x, y, z;
};

// The current model-view matrix applied to a point.
Point modelview_times(Point p) {
    GLfloat m[16];  // column-major
    glGetFloatv(GL_MODELVIEW_MATRIX, m);
    return {m[0] * p.x + m[4] * p.y + m[8] * p.z + m[12], m[1] * p.x + m[5] * p.y + m[9] * p.z + m[13],
            m[2] * p.x + m[6] * p.y + m[10] * p.z + m[14]};
}

void expect_near(Point got, Point want, const char* what) {
    EXPECT_NEAR(got.x, want.x, 1e-5) << what;
    EXPECT_NEAR(got.y, want.y, 1e-5) << what;
    EXPECT_NEAR(got.z, want.z, 1e-5) << what;
}

class FrameCode : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(testgl::make_current());
        init_render_state();
    }
    DrawContext dc;
};

// Where the projection puts a point given in view space, in normalised
// device coordinates.
Point project(Point p) {
    GLfloat m[16];  // column-major
    glGetFloatv(GL_PROJECTION_MATRIX, m);
    const double x = m[0] * p.x + m[4] * p.y + m[8] * p.z + m[12];
    const double y = m[1] * p.x + m[5] * p.y + m[9] * p.z + m[13];
    const double z = m[2] * p.x + m[6] * p.y + m[10] * p.z + m[14];
    const double w = m[3] * p.x + m[7] * p.y + m[11] * p.z + m[15];
    return {x / w, y / w, z / w};
}

// A 50 degree field of view from 0.1 to 10: a point on the upper edge of the
// view cone (tan 25 degrees above the axis) lands on the top edge of the
// picture, the near and far planes on the depth range's ends. The aspect
// divides x only.
TEST_F(FrameCode, ProjectionShowsFiftyDegreesFromNearToFar) {
    const double t = std::tan(25.0 * std::numbers::pi / 180.0);
    for (double aspect : {1.0, 2.0}) {
        SCOPED_TRACE(aspect);
        init_render_state(aspect);
        expect_near(project({0, 2 * t, -2}), {0, 1, project({0, 2 * t, -2}).z}, "top edge");
        expect_near(project({aspect * 3 * t, 0, -3}), {1, 0, project({aspect * 3 * t, 0, -3}).z}, "right edge");
        EXPECT_NEAR(project({0, 0, -0.1}).z, -1.0, 1e-4);
        EXPECT_NEAR(project({0, 0, -10}).z, 1.0, 1e-4);
        expect_near(modelview_times({1, 2, 3}), {1, 2, 3}, "model-view is the identity");
    }
    GLfloat clear[4];
    glGetFloatv(GL_COLOR_CLEAR_VALUE, clear);
    EXPECT_EQ(clear[0], 0.0f);
    EXPECT_EQ(clear[1], 0.0f);
    EXPECT_EQ(clear[2], 0.5f);
    EXPECT_EQ(clear[3], 0.0f);
    EXPECT_TRUE(glIsEnabled(GL_TEXTURE_2D));
}

TEST_F(FrameCode, InitialViewStandsAZUpModelUpright) {
    glLoadIdentity();
    apply_view_transform(ViewCamera{});
    // One unit up the model's z axis (100 model units) points up the screen,
    // half a unit above the lowered origin, two units away.
    expect_near(modelview_times({0, 0, 0}), {0, -0.5, -2}, "origin");
    expect_near(modelview_times({0, 0, 100}), {0, 0.5, -2}, "model z");
    // Model x is turned 235 degrees about the vertical.
    const double a = 235.0 * std::numbers::pi / 180.0;
    expect_near(modelview_times({100, 0, 0}), {std::cos(a), -0.5, -2 - std::sin(a)}, "model x");
    expect_near(modelview_times({0, 100, 0}), {-std::sin(a), -0.5, -2 - std::cos(a)}, "model y (turned into -z first)");
}

TEST_F(FrameCode, PanAndZoomTranslateAfterTheTurns) {
    ViewCamera v;
    v.pan_x = 0.3f;
    v.pan_y = 0.1f;
    v.zoom_z = -3.0f;
    v.turn_y = 90.0f;
    v.turn_x = 0.0f;
    glLoadIdentity();
    apply_view_transform(v);
    expect_near(modelview_times({100, 0, 0}), {0.3, 0.1, -4.0}, "model x turned onto -z");
    expect_near(modelview_times({0, 100, 0}), {0.3, 1.1, -3.0}, "model y stays up");
}

TEST_F(FrameCode, ModelFrameResetsBlendsAdvancesAndDraws) {
    model_writer::Model fm = shellfix::figure_model();
    model_writer::Sequence& spin = fm.sequences[1];  // 11 frames at 10 fps
    spin.blend_type = {0x8, 0};             // axis 0 turns about x; axis 1 unused
    spin.blend_start = {-45, 0};
    spin.blend_end = {45, 0};
    const std::string path = testfs::temp_path("frame_figure.mdl");
    model_writer::write(fm, path);
    static ModelInstance m;  // load uploads textures into the current context
    mdl::GlTextureUploader uploader;
    ASSERT_FALSE(m.load(path, uploader));
    m.select_sequence(1);
    m.blend_setting[0] = 9;
    m.blend_setting[1] = 77;

    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glLoadIdentity();
    apply_view_transform(ViewCamera{});
    draw_model_frame(m, dc, 0.05f);

    EXPECT_EQ(m.blend_setting[0], 127);  // trunc(255 * 45 / 90): the value 0
    EXPECT_EQ(m.blend_setting[1], 77);   // an unused axis keeps its setting
    EXPECT_FLOAT_EQ(m.frame, 0.5f);
    EXPECT_EQ(m.body_total(), shellfix::kBodyCount);  // counted by the draw

    EXPECT_TRUE(glIsEnabled(GL_DEPTH_TEST));
    EXPECT_FALSE(glIsEnabled(GL_CULL_FACE));  // only the mode is set
    GLint value = 0;
    glGetIntegerv(GL_CULL_FACE_MODE, &value);
    EXPECT_EQ(value, GL_FRONT);
    glGetIntegerv(GL_DEPTH_FUNC, &value);
    EXPECT_EQ(value, GL_LEQUAL);
    GLboolean writes = GL_FALSE;
    glGetBooleanv(GL_DEPTH_WRITEMASK, &writes);
    EXPECT_EQ(writes, GL_TRUE);
    GLfloat range[2];
    glGetFloatv(GL_DEPTH_RANGE, range);
    EXPECT_EQ(range[0], 0.0f);
    EXPECT_EQ(range[1], 1.0f);  // the far value 10 is clamped

    // A long pause advances by the 0.1 s limit only.
    m.blend_setting[0] = 200;
    draw_model_frame(m, dc, 5.0f);
    EXPECT_FLOAT_EQ(m.frame, 1.5f);
    EXPECT_EQ(m.blend_setting[0], 127);

    // Something of the model was drawn over the clear colour.
    GLint viewport[4];
    glGetIntegerv(GL_VIEWPORT, viewport);
    std::vector<unsigned char> pixels(static_cast<std::size_t>(viewport[2]) * viewport[3] * 4);
    glReadPixels(0, 0, viewport[2], viewport[3], GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    std::size_t drawn = 0;
    for (std::size_t i = 0; i < pixels.size(); i += 4) {
        if (pixels[i] != 0 || pixels[i + 1] != 0 || pixels[i + 2] != 128) ++drawn;
    }
    EXPECT_GT(drawn, pixels.size() / 4 / 20);
}

// The matrices a renderer without GL's matrix stack uses are the ones the
// frame code leaves in GL, for the start view, turned, panned and zoomed
// views and other aspects.
TEST_F(FrameCode, MatricesWithoutGlEqualWhatGlHolds) {
    struct Case {
        ViewCamera v;
        double aspect;
    };
    const Case cases[] = {
        {ViewCamera{}, 1.0},
        {ViewCamera{0.3f, 0.1f, -3.0f, 90.0f, 0.0f}, 2.0},
        {ViewCamera{-0.25f, -0.75f, -1.2f, 875.0f, -359.0f}, 0.5},
        {ViewCamera{0.0f, -0.5f, -2.0f, 12.5f, 33.0f}, 640.0 / 480.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.aspect);
        init_render_state(c.aspect);
        apply_view_transform(c.v);
        GLfloat gl_projection[16], gl_model_view[16];
        glGetFloatv(GL_PROJECTION_MATRIX, gl_projection);
        glGetFloatv(GL_MODELVIEW_MATRIX, gl_model_view);
        const Mat4 projection = projection_matrix(c.aspect);
        const Mat4 model_view = model_view_matrix(c.v, Vec3{}, Vec3{});
        for (int i = 0; i < 16; ++i) {
            EXPECT_NEAR(projection[std::size_t(i)], gl_projection[i], 1e-6) << "projection " << i;
            EXPECT_NEAR(model_view[std::size_t(i)], gl_model_view[i], 1e-6) << "model-view " << i;
        }
    }
}

// The instance's placement comes after the camera and its scale: origin in
// model units, then the turns about z, y and x in that order.
TEST(ViewMatrices, PlacementFollowsTheCamera) {
    ViewCamera v;
    v.pan_y = 0.0f;
    v.zoom_z = 0.0f;
    v.turn_y = 0.0f;
    v.turn_x = 0.0f;
    const auto apply = [](const Mat4& m, Point p) {
        return Point{m[0] * p.x + m[4] * p.y + m[8] * p.z + m[12], m[1] * p.x + m[5] * p.y + m[9] * p.z + m[13],
                     m[2] * p.x + m[6] * p.y + m[10] * p.z + m[14]};
    };
    expect_near(apply(model_view_matrix(v, Vec3{{100, 0, 0}}, Vec3{}), {0, 0, 0}), {1, 0, 0}, "origin moves");
    // 90 degrees about z takes x to y; then 90 about y would take z to x.
    expect_near(apply(model_view_matrix(v, Vec3{}, Vec3{{0, 90, 0}}), {100, 0, 0}), {0, 1, 0}, "z turn");
    expect_near(apply(model_view_matrix(v, Vec3{}, Vec3{{90, 90, 0}}), {0, 0, 100}), {0, 1, 0}, "y turn inside z");
    expect_near(apply(model_view_matrix(v, Vec3{}, Vec3{{0, 0, 90}}), {0, 100, 0}), {0, 0, 1}, "x turn");
}

}  // namespace
