// penwick-shot on the sample: pictures of the asked size that show the
// model, that follow the sequence, frame, body and turn options, that are
// the same through EGL and GLX, and that match the viewer's own window for
// the same model.
#include <gtest/gtest.h>

#include <utility>

#include "tests/support/figure_model.h"
#include "tests/support/png_image.h"
#include "tests/support/temp_dir.h"
#include "tests/tools/tool_run.h"

namespace {

using toolrun::run;

testimg::Image shoot(const std::string& name, std::vector<std::string> options,
                     const std::string& model = toolrun::sample_path()) {
    const std::string png = testfs::temp_path(name + ".png");
    std::vector<std::string> args{toolrun::kShot, model, "-o", png};
    args.insert(args.end(), options.begin(), options.end());
    toolrun::Result r = run(args);
    EXPECT_EQ(r.status, 0) << r.err << r.out;
    EXPECT_EQ(r.out, "");
    testimg::Image img;
    EXPECT_TRUE(testimg::read_png(png, img)) << png;
    return img;
}

// The viewer's clear colour (0, 0, 0.5) as 8-bit channels.
bool is_background(const std::uint8_t* p) { return p[0] == 0 && p[1] == 0 && (p[2] == 127 || p[2] == 128); }

TEST(Shot, WritesAPictureOfTheAskedSizeShowingTheModel) {
    const struct { int width, height; } sizes[] = {{512, 512}, {200, 150}, {64, 256}};
    for (const auto& s : sizes) {
        SCOPED_TRACE(std::to_string(s.width) + "x" + std::to_string(s.height));
        testimg::Image img =
            shoot("size" + std::to_string(s.width), {"--size", std::to_string(s.width), std::to_string(s.height)});
        ASSERT_EQ(img.width, s.width);
        ASSERT_EQ(img.height, s.height);
        int model_pixels = 0;
        for (int y = 0; y < img.height; ++y) {
            for (int x = 0; x < img.width; ++x) model_pixels += !is_background(img.at(x, y));
        }
        const double share = double(model_pixels) / (img.width * img.height);
        EXPECT_GT(share, 0.12) << "the model should fill a good part of the picture";
        EXPECT_LT(share, 0.8);
        // The corners show the background: the model is framed inside.
        EXPECT_TRUE(is_background(img.at(0, 0)));
        EXPECT_TRUE(is_background(img.at(img.width - 1, 0)));
    }
}

TEST(Shot, DefaultsAreTheViewersStartView) {
    testimg::Image plain = shoot("defaults", {});
    testimg::Image spelled = shoot(
        "spelled", {"--sequence", "0", "--frame", "0", "--body", "0", "--size", "512", "512", "--turn", "235", "-90"});
    EXPECT_EQ(plain.rgb, spelled.rgb);
}

TEST(Shot, SequenceFrameBodyAndTurnChangeThePicture) {
    testimg::Image base = shoot("base", {"--size", "256", "256"});
    const struct {
        const char* what;
        std::vector<std::string> options;
    } changes[] = {
        {"body 1", {"--body", "1"}},
        {"body 2", {"--body", "2"}},
        {"walk", {"--sequence", "walk", "--frame", "8"}},
        {"walk later", {"--sequence", "1", "--frame", "20"}},
        {"turned", {"--turn", "55", "-90"}},
    };
    std::vector<testimg::Image> seen{base};
    for (const auto& c : changes) {
        std::vector<std::string> options = c.options;
        options.insert(options.end(), {"--size", "256", "256"});
        testimg::Image img = shoot(std::string("change ") + c.what, options);
        for (const testimg::Image& other : seen) EXPECT_GT(testimg::compare_images(img, other, 24).differing, 150) << c.what;
        seen.push_back(img);
    }
    // A frame past the end wraps as playback does: frame 32 of the 33-frame walk is frame 0.
    EXPECT_EQ(shoot("wrapped", {"--sequence", "walk", "--frame", "32", "--size", "256", "256"}).rgb,
              shoot("frame0", {"--sequence", "walk", "--frame", "0", "--size", "256", "256"}).rgb);
}

// EGL without a display and GLX on one both render with Mesa's llvmpipe, and
// draw the same pixels; the PNG files are then the same bytes. Without
// --gl, a missing or unreachable display leaves EGL.
TEST(Shot, EglAndGlxDrawTheSamePicture) {
    const struct {
        const char* name;
        std::vector<std::string> options;
    } cases[] = {
        {"start view", {}},
        {"walk lantern", {"--sequence", "walk", "--frame", "12.5", "--body", "3"}},
        {"aim wide turned", {"--sequence", "aim", "--frame", "3", "--size", "300", "140", "--turn", "55", "-60"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string base = testfs::temp_path(std::string("backends ") + c.name);
        auto shoot_with = [&](const std::string& suffix, std::vector<std::string> prefix,
                              std::vector<std::string> gl, std::vector<std::string> env) {
            const std::string png = base + suffix + ".png";
            prefix.insert(prefix.end(), {toolrun::kShot, toolrun::sample_path(), "-o", png});
            prefix.insert(prefix.end(), c.options.begin(), c.options.end());
            prefix.insert(prefix.end(), gl.begin(), gl.end());
            const toolrun::Result r = run(prefix, env);
            EXPECT_EQ(r.status, 0) << suffix << ": " << r.err;
            testimg::Image img;
            EXPECT_TRUE(testimg::read_png(png, img)) << png;
            return std::make_pair(img, toolrun::read_file(png));
        };
        const auto glx = shoot_with("glx", {toolrun::kWithXvfb}, {"--gl", "glx"}, {});
        const auto egl = shoot_with("egl", {}, {"--gl", "egl"}, {"DISPLAY="});
        const auto no_display = shoot_with("auto", {}, {}, {"DISPLAY="});
        const auto unreachable = shoot_with("unreachable", {}, {}, {"DISPLAY=:65000"});
        ASSERT_EQ(glx.first.width, egl.first.width);
        EXPECT_EQ(testimg::compare_images(egl.first, glx.first, 0).differing, 0);
        EXPECT_TRUE(egl.second == glx.second) << "the PNG files differ";
        EXPECT_TRUE(no_display.second == egl.second);
        EXPECT_TRUE(unreachable.second == egl.second);
    }
}

// The shell's end-to-end test keeps a screenshot of the running viewer on its
// fixture model in the start view. The shot of the same model must match it
// outside the information window, which the shot does not draw.
TEST(Shot, MatchesTheViewersWindow) {
    testimg::Image reference;
    ASSERT_TRUE(testimg::read_png(PENWICK_VIEWER_REFERENCE, reference));
    ASSERT_EQ(reference.width, 512);
    const std::string model = testfs::temp_path("figure.mdl");
    model_writer::write(shellfix::figure_model(), model);
    testimg::Image img = shoot("figure", {}, model);
    ASSERT_EQ(img.width, 512);
    ASSERT_EQ(img.height, 512);
    long total = 0;
    int compared = 0, far = 0;
    for (int y = 0; y < 512; ++y) {
        for (int x = 0; x < 512; ++x) {
            if (x < 266 && y < 86) continue;  // the 260 x 80 sub-window at (2, 2), with a margin
            int most = 0;
            for (int c = 0; c < 3; ++c) {
                int d = std::abs(int(img.at(x, y)[c]) - int(reference.at(x, y)[c]));
                total += d;
                most = std::max(most, d);
            }
            ++compared;
            far += most > 24;
        }
    }
    EXPECT_LT(double(total) / (3.0 * compared), 1.0);
    EXPECT_LT(far, compared / 500) << far << " pixels differ clearly";
}

}  // namespace
