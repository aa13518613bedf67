// Drawn pixels: textures bound per mesh, and one lit, textured model under
// the viewer's initial view compared with a stored reference image.
//
// PENWICK_REGENERATE_REFERENCE=1 makes the reference test write its picture over
// the stored reference instead of comparing (regenerate_reference.sh).
#include <GL/gl.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "model/texture_upload.h"
#include "render/view.h"
#include "tests/render/render_fixture.h"
#include "tests/support/gl_context.h"
#include "tests/support/png_image.h"
#include "tests/support/temp_dir.h"
#include "tools/capture/frame_capture.h"

namespace {

using renderfix::add_normal;
using renderfix::add_vertex;
using testimg::Image;

constexpr int kSize = 512;

Image read_back() { return Image{kSize, kSize, capture::read_back_rgb(kSize, kSize)}; }

const std::uint8_t* pixel(const Image& image, int x, int y_from_top) { return image.at(x, y_from_top); }

// A quad facing +z over [x0, x1] x [y0, y1], one strip, in mesh `mesh`.
void add_quad(model_writer::Submodel& sm, std::size_t mesh, float x0, float y0, float x1, float y1) {
    const int v = add_vertex(sm, {x0, y0, 0});
    add_vertex(sm, {x1, y0, 0});
    add_vertex(sm, {x0, y1, 0});
    add_vertex(sm, {x1, y1, 0});
    const int n = add_normal(sm, mesh, {0, 0, 1});
    auto& cmd = sm.meshes[mesh].commands;
    cmd.push_back(4);
    for (int i = 0; i < 4; ++i) model_writer::push_vertex(cmd, v + i, n, (i & 1) * 8, (i >> 1) * 8);
    cmd.push_back(0);
}

class PixelTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(testgl::make_current(kSize, kSize));
        glViewport(0, 0, kSize, kSize);
        init_render_state();
        apply_frame_depth_state();
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    }
    DrawContext dc;
};

TEST_F(PixelTest, EachMeshDrawsWithItsOwnTexture) {
    model_writer::Model model = renderfix::one_bone_model();
    model.textures.push_back(renderfix::solid_texture(8, 8, {255, 0, 0}));
    model.textures.push_back(renderfix::solid_texture(8, 8, {0, 255, 0}));
    model_writer::Submodel sm;
    sm.name = "quads";
    sm.meshes = {model_writer::Mesh{0, 0, {}}, model_writer::Mesh{1, 0, {}}, model_writer::Mesh{0, 0, {}}};
    add_quad(sm, 0, -0.9f, 0.1f, -0.1f, 0.9f);  // top left, red
    add_quad(sm, 1, 0.1f, 0.1f, 0.9f, 0.9f);    // top right, green
    add_quad(sm, 2, -0.9f, -0.9f, -0.1f, -0.1f);  // bottom left, red again
    model.body_parts.push_back(model_writer::BodyPart{"part", 1, {sm}});
    ModelInstance m;
    renderfix::load(m, model, "mesh_textures", testgl::texture_uploader());

    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    m.draw(dc);
    const Image image = read_back();

    // Texture modulated by the light of a normal facing it: 224 of 255.
    const struct {
        int x, y;
        std::uint8_t r, g, b;
    } probes[] = {
        {128, 128, 224, 0, 0}, {384, 128, 0, 224, 0}, {128, 384, 224, 0, 0}, {384, 384, 0, 0, 128},
    };
    for (const auto& p : probes) {
        const std::uint8_t* px = pixel(image, p.x, p.y);
        EXPECT_NEAR(px[0], p.r, 2) << "at " << p.x << ", " << p.y;
        EXPECT_NEAR(px[1], p.g, 2) << "at " << p.x << ", " << p.y;
        EXPECT_NEAR(px[2], p.b, 2) << "at " << p.x << ", " << p.y;
    }
}

// A box of six quads, each with its own corners and face normal; the face
// towards -x is a fan, the others strips. Texels run 0 .. tex over each face.
void add_box(model_writer::Submodel& sm, std::size_t mesh, std::uint8_t bone, model_writer::Vec lo,
             model_writer::Vec hi, int tex) {
    const float l[3] = {lo.x, lo.y, lo.z}, h[3] = {hi.x, hi.y, hi.z};
    for (int a = 0; a < 3; ++a) {
        for (int side = 0; side < 2; ++side) {
            const int b = (a + 1) % 3, c = (a + 2) % 3;
            const auto corner = [&](int i, int j) {
                float p[3];
                p[a] = side ? h[a] : l[a];
                p[b] = i ? h[b] : l[b];
                p[c] = j ? h[c] : l[c];
                return model_writer::Vec{p[0], p[1], p[2]};
            };
            float n[3] = {0, 0, 0};
            n[a] = side ? 1.0f : -1.0f;
            const int v = add_vertex(sm, corner(0, 0), bone);
            add_vertex(sm, corner(1, 0), bone);
            add_vertex(sm, corner(0, 1), bone);
            add_vertex(sm, corner(1, 1), bone);
            const int normal = add_normal(sm, mesh, {n[0], n[1], n[2]}, bone);
            auto& cmd = sm.meshes[mesh].commands;
            if (!cmd.empty()) cmd.pop_back();
            const bool fan = a == 0 && side == 0;
            const int order[2][4] = {{0, 1, 2, 3}, {0, 1, 3, 2}};
            cmd.push_back(fan ? -4 : 4);
            for (int k : order[fan]) model_writer::push_vertex(cmd, v + k, normal, (k & 1) * tex, (k >> 1) * tex);
            cmd.push_back(0);
        }
    }
}

// A double pyramid around `centre` with smooth normals (each corner's normal
// points out from the centre), drawn as two fans, in mesh `mesh`.
void add_gem(model_writer::Submodel& sm, std::size_t mesh, std::uint8_t bone, model_writer::Vec centre, float radius,
             int tex) {
    const float dirs[6][3] = {{1, 0, 0}, {0, 1, 0}, {-1, 0, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
    int first = 0, normal0 = 0;
    for (int i = 0; i < 6; ++i) {
        const model_writer::Vec p{centre.x + radius * dirs[i][0], centre.y + radius * dirs[i][1],
                                  centre.z + radius * dirs[i][2]};
        const int v = add_vertex(sm, p, bone);
        const int n = add_normal(sm, mesh, {dirs[i][0], dirs[i][1], dirs[i][2]}, bone);
        if (i == 0) first = v, normal0 = n;
    }
    auto& cmd = sm.meshes[mesh].commands;
    const int top[6] = {4, 0, 1, 2, 3, 0}, bottom[6] = {5, 0, 3, 2, 1, 0};
    for (const int* fan : {top, bottom}) {
        cmd.push_back(-6);
        for (int k = 0; k < 6; ++k) model_writer::push_vertex(cmd, first + fan[k], normal0 + fan[k], tex / 2, tex / 2);
    }
    cmd.push_back(0);
}

// A checkered box on the root and a chrome gem on a child bone that is
// turned and tilted, so the light and the chrome mapping fall differently on
// each corner.
model_writer::Model lit_model() {
    model_writer::Model model = renderfix::one_bone_model();
    model_writer::Bone top;
    top.name = "top";
    top.parent = 0;
    top.base = {0, 0, 40, 0.35f, 0, 0.6f};
    model.bones.push_back(top);
    model.sequences[0].anims[0].bones.resize(2);

    model_writer::Texture checker = renderfix::solid_texture(16, 16, {220, 60, 40});
    for (int y = 0; y < 16; ++y) {
        for (int x = 0; x < 16; ++x) checker.pixels[std::size_t(y * 16 + x)] = std::uint8_t((x / 4 + y / 4) % 2);
    }
    checker.palette[3] = 240, checker.palette[4] = 230, checker.palette[5] = 200;
    // Chrome: a gradient across s, banded along t.
    model_writer::Texture chrome = renderfix::solid_texture(64, 64, {0, 0, 0}, mdl::TEX_CHROME);
    for (int y = 0; y < 64; ++y) {
        for (int x = 0; x < 64; ++x) chrome.pixels[std::size_t(y * 64 + x)] = std::uint8_t((x * 2) | ((y / 8) % 2) * 128);
    }
    for (int i = 0; i < 256; ++i) {
        chrome.palette[std::size_t(3 * i)] = std::uint8_t(i);
        chrome.palette[std::size_t(3 * i + 1)] = std::uint8_t(255 - i);
        chrome.palette[std::size_t(3 * i + 2)] = std::uint8_t(128 + i / 2);
    }
    model.textures = {checker, chrome};

    model_writer::Submodel sm;
    sm.name = "box_and_gem";
    sm.meshes = {model_writer::Mesh{0, 0, {}}, model_writer::Mesh{1, 0, {}}};
    add_box(sm, 0, 0, {-30, -30, 0}, {30, 30, 40}, 16);
    add_gem(sm, 1, 1, {0, 0, 25}, 25, 64);
    model.body_parts.push_back(model_writer::BodyPart{"parts", 1, {sm}});
    return model;
}

// Pixels differing by more than kChannelTolerance in some channel count as
// different; up to kDifferentShare of the picture may differ (rasteriser
// updates move edges by a pixel).
constexpr int kChannelTolerance = 16;
constexpr double kDifferentShare = 0.002;

TEST_F(PixelTest, LitTexturedModelMatchesTheReferenceImage) {
    ModelInstance m;
    renderfix::load(m, lit_model(), "lit_model", testgl::texture_uploader());

    // The viewer's projection (set up by the fixture), initial view and frame step.
    m.apply_start_settings();
    apply_view_transform(ViewCamera{});
    draw_model_frame(m, dc, 0.0f);
    const Image actual = read_back();

    // Whatever the reference says, the model must cover a fair part of the
    // picture in more than a handful of colours.
    int covered = 0;
    for (std::size_t i = 0; i < actual.rgb.size(); i += 3) {
        covered += !(actual.rgb[i] == 0 && actual.rgb[i + 1] == 0 && actual.rgb[i + 2] == 128);
    }
    EXPECT_GT(covered, kSize * kSize / 20);

    const std::string reference_path = std::string(PENWICK_RENDER_DATA_DIR) + "/lit_model.png";
    if (const char* write = std::getenv("PENWICK_REGENERATE_REFERENCE"); write && std::string(write) == "1") {
        ASSERT_TRUE(testimg::write_png(reference_path, actual)) << reference_path;
        std::printf("wrote %s\n", reference_path.c_str());
        return;
    }

    Image expected;
    ASSERT_TRUE(testimg::read_png(reference_path, expected)) << "cannot read " << reference_path;
    Image diff;
    const testimg::Difference d = testimg::compare_images(actual, expected, kChannelTolerance, &diff);
    ASSERT_TRUE(d.same_size) << expected.width << "x" << expected.height;
    const int allowed = int(kDifferentShare * kSize * kSize);
    if (d.differing > allowed) {
        const std::string out = std::string(PENWICK_RENDER_OUTPUT_DIR) + "/lit_model";
        testimg::write_png(out + ".actual.png", actual);
        testimg::write_png(out + ".diff.png", diff);
        ADD_FAILURE() << d.differing << " pixels differ from " << reference_path << " (at most " << allowed
                      << " may); wrote " << out << ".actual.png and .diff.png";
    }
}

// The viewer keeps its own copy of every file: a model whose files are cut
// to nothing and then rewritten with other bytes while it is shown draws as
// before (the buffers are not mappings of the files, which a truncation
// would turn into SIGBUS, and nothing is read from disk after loading).
TEST_F(PixelTest, FilesCutAndRewrittenOnDiskLeaveTheDrawAsItWas) {
    model_writer::Model model = lit_model();
    model.separate_textures = true;
    // A second sequence, in group file 01, turns the gem's bone over its frames.
    model_writer::Sequence turn;
    turn.name = "turn";
    turn.frame_count = 4;
    turn.group = 1;
    turn.anims.resize(1);
    turn.anims[0].bones.resize(2);
    turn.anims[0].bones[1][5] = model_writer::runs({{4, 4, {0, 300, 600, 900}}});
    model.bones[1].scale[5] = 0.001f;
    model.sequences.push_back(turn);
    ModelInstance m;
    renderfix::load(m, model, "rewritten", testgl::texture_uploader());
    const std::string path = testfs::temp_path("rewritten.mdl");
    const std::string files[] = {path, mdl::texture_file_name(path), mdl::group_file_name(path, 1)};
    for (const std::string& f : files) ASSERT_TRUE(std::filesystem::exists(f)) << f;

    m.apply_start_settings();
    m.select_sequence(1);
    m.frame = 2.5f;
    const auto draw = [&] { return capture::capture_frame(m, dc, ViewCamera{}, kSize, kSize); };
    const std::vector<std::uint8_t> shown = draw();
    int covered = 0;
    for (std::size_t i = 0; i < shown.size(); i += 3) covered += shown[i] != 0 || shown[i + 1] != 0;
    ASSERT_GT(covered, kSize * kSize / 20) << "the model must be in the picture";

    for (const std::string& f : files) std::filesystem::resize_file(f, 0);
    EXPECT_EQ(draw(), shown) << "after the files were cut to 0 bytes";
    // Other bytes, longer than before: offsets that were sound now point at
    // garbage, which must not matter.
    for (const std::string& f : files) {
        std::FILE* out = std::fopen(f.c_str(), "wb");
        ASSERT_TRUE(out) << f;
        const std::vector<std::uint8_t> junk(std::size_t(1) << 16, 0xA7);
        std::fwrite(junk.data(), 1, junk.size(), out);
        std::fclose(out);
    }
    EXPECT_EQ(draw(), shown) << "after the files were rewritten";
}

}  // namespace
