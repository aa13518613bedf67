// penwick-shot --animate: animated WebP and GIF of a sequence, read back
// through libwebp's and giflib's own readers. Frame k is the still shot of
// --frame k * fps / rate (exactly for lossless WebP, within the palette for
// GIF), the frames start where the rate puts them, one loop plays endlessly,
// and frames that show the same picture are stored once.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>

#include "tests/support/animation_decode.h"
#include "tests/support/figure_model.h"
#include "tests/support/fixture_models.h"
#include "tests/support/png_image.h"
#include "tests/support/temp_dir.h"
#include "tests/tools/tool_run.h"
#include "tools/model_writer/model_writer.h"

namespace {

using toolrun::run;

std::vector<std::string> with(std::vector<std::string> args, const std::vector<std::string>& more) {
    args.insert(args.end(), more.begin(), more.end());
    return args;
}

testimg::Image still(const std::string& model, const std::string& png, const std::vector<std::string>& options) {
    const toolrun::Result r = run(with({toolrun::kShot, model, "-o", png}, options));
    EXPECT_EQ(r.status, 0) << r.err << r.out;
    testimg::Image img;
    EXPECT_TRUE(testimg::read_png(png, img)) << png;
    return img;
}

testanim::Animation animate(const std::string& model, const std::string& out, const std::vector<std::string>& options) {
    const toolrun::Result r = run(with({toolrun::kShot, model, "-o", out, "--animate"}, options));
    EXPECT_EQ(r.status, 0) << r.err << r.out;
    EXPECT_EQ(r.err, "");
    testanim::Animation a;
    std::string error;
    const bool gif = out.ends_with(".gif");
    EXPECT_TRUE(gif ? testanim::read_gif(out, a, error) : testanim::read_webp(out, a, error)) << error;
    return a;
}

std::string frame_text(double frame) {
    char text[40];
    std::snprintf(text, sizeof text, "%.17g", frame);
    return text;
}

TEST(Animate, FramesAreTheStillShotsOfTheirMoments) {
    const struct {
        const char* name;
        const char* extension;
        const char* sequence;
        std::vector<std::string> options;  // as for the stills
        const char* fps;                   // --fps, or null for the sequence's own rate
        double sequence_fps, rate;
        int frames;  // one loop of frame_count - 1 frames: ceil((frame_count - 1) * rate / fps)
    } cases[] = {
        {"walk", "webp", "walk", {}, nullptr, 30, 30, 32},
        {"aim lantern wide", "webp", "aim", {"--body", "3", "--size", "160", "120", "--turn", "55", "-60"}, "7", 15, 7,
         14},
        {"walk small", "gif", "walk", {"--size", "256", "256"}, nullptr, 30, 30, 32},
        {"wave resampled", "gif", "wave", {"--size", "200", "200", "--body", "2"}, "12", 20, 12, 24},
    };
    const std::string& model = toolrun::sample_path();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const bool gif = std::string(c.extension) == "gif";
        const std::string base = testfs::temp_path(std::string("animate ") + c.name);
        std::vector<std::string> options = with({"--sequence", c.sequence}, c.options);
        const testanim::Animation a =
            animate(model, base + "." + c.extension, c.fps ? with(options, {"--fps", c.fps}) : options);
        ASSERT_EQ(a.frames.size(), std::size_t(c.frames));
        EXPECT_EQ(a.loop_count, 0) << "endless";
        const int unit = gif ? 100 : 1000;
        for (int k = 0; k < c.frames; ++k) {
            EXPECT_EQ(a.frames[k].start, std::llround(k * unit / c.rate)) << "frame " << k;
            EXPECT_EQ(a.frames[k].duration, std::llround((k + 1) * unit / c.rate) - std::llround(k * unit / c.rate))
                << "frame " << k;
        }
        if (gif) {
            EXPECT_LE(a.palette_size, 256);
            EXPECT_FALSE(a.local_palettes) << "one palette for every frame";
        }
        for (int k : {0, 1, c.frames / 2, c.frames - 1}) {
            SCOPED_TRACE("frame " + std::to_string(k));
            const testimg::Image expected =
                still(model, base + " still " + std::to_string(k) + ".png",
                      with(options, {"--frame", frame_text(k * c.sequence_fps / c.rate)}));
            const testimg::Image& shown = a.frames[k].image;
            ASSERT_EQ(shown.width, expected.width);
            ASSERT_EQ(shown.height, expected.height);
            if (!gif) {
                EXPECT_EQ(testimg::compare_images(shown, expected, 0).differing, 0);
                continue;
            }
            // 256 colours for the whole loop: close to the still everywhere, and
            // much closer to it than to the still of the next moment.
            const testimg::Image next = still(model, base + " next " + std::to_string(k) + ".png",
                                              with(options, {"--frame", frame_text((k + 1) * c.sequence_fps / c.rate)}));
            const testimg::Difference own = testimg::compare_images(shown, expected, 48);
            EXPECT_LT(own.mean, 1.0);
            EXPECT_LE(own.differing, shown.width * shown.height / 10000);
            EXPECT_GT(testimg::compare_images(shown, next, 0).mean, 2 * own.mean);
        }
    }
}

// The figure's "long_wave_sequence" has 31 frames that all look the same, and
// "idle" has one frame: each gives one picture lasting its loop (1 s) or one
// frame at its own rate (10 fps). libwebp writes a single frame as a still
// WebP, without the animation's timing, when that is smaller.
TEST(Animate, ASequenceThatStandsStillIsOnePicture) {
    const std::string model = testfs::temp_path("figure-animate.mdl");
    model_writer::write(shellfix::figure_model(), model);
    const struct {
        const char* sequence;
        long long webp_ms, gif_cs;
    } cases[] = {{"long_wave_sequence", 1000, 100}, {"idle", 100, 10}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.sequence);
        const testimg::Image expected = still(model, testfs::temp_path(std::string("figure ") + c.sequence + ".png"), {"--sequence", c.sequence});
        for (const char* extension : {"webp", "gif"}) {
            SCOPED_TRACE(extension);
            const testanim::Animation a = animate(
                model, testfs::temp_path(std::string("figure ") + c.sequence + "." + extension), {"--sequence", c.sequence});
            ASSERT_EQ(a.frames.size(), 1u);
            if (std::string(extension) == "gif") {
                EXPECT_EQ(a.frames[0].duration, c.gif_cs);
            } else {
                EXPECT_TRUE(a.frames[0].duration == c.webp_ms || a.frames[0].duration == 0) << a.frames[0].duration;
            }
            const testimg::Difference d = testimg::compare_images(a.frames[0].image, expected, 48);
            EXPECT_EQ(d.differing, 0);
        }
    }
}

// A loop longer than 10000 frames is refused before anything is drawn.
TEST(Animate, ALoopOfTooManyFramesIsABadOption) {
    model_writer::Model m = shellfix::figure_model();
    m.sequences.push_back(testmodels::still_sequence("slow", 1, 0.0005f, 11));  // 20000 s a loop
    m.sequences.push_back(testmodels::still_sequence("long", 1, 1.0f, 10001));  // 10000 s a loop
    const std::string model = testfs::temp_path("slow.mdl");
    model_writer::write(m, model);
    const std::string out = testfs::temp_path("slow.webp");
    toolrun::Result r = run({toolrun::kShot, model, "-o", out, "--animate", "--sequence", "slow", "--size", "8", "8"});
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find("one loop of the sequence lasts 20000 s: more than 10000 frames at 1 frames a second"),
              std::string::npos)
        << r.err;
    EXPECT_FALSE(toolrun::file_exists(out));
    r = run({toolrun::kShot, model, "-o", testfs::temp_path("slow.gif"), "--animate", "--sequence", "long", "--fps",
             "1.0001", "--size", "8", "8"});
    EXPECT_EQ(r.status, 2) << "10001 frames";
    EXPECT_NE(r.err.find("more than 10000 frames at 1.0001 frames a second"), std::string::npos) << r.err;
}

}  // namespace
