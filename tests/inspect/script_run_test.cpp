// penwick-inspect --script as a child process, each case under an Xvfb of its
// own (the inspector has a window; the core's pictures go through GLX): a paused
// frame's shot equals penwick-shot pixel for pixel; controller, auxiliary
// and blend lines change the picture exactly as the core draws those
// settings; wide shots are not stretched; the overlays show; and bad lines,
// bad files and unwritable shots end with their statuses.
#include <gtest/gtest.h>

#include <GL/gl.h>

#include <fstream>
#include <functional>
#include <memory>

#include "model/texture_upload.h"
#include "render/draw_context.h"
#include "render/view.h"
#include "tests/support/png_image.h"
#include "tests/support/temp_dir.h"
#include "tests/tools/tool_run.h"
#include "tools/capture/frame_capture.h"
#include "tools/capture/offscreen_gl.h"

namespace {

using toolrun::run;

const char* const kInspect = PENWICK_INSPECT_EXE;

std::string write_script(const std::string& name, const std::string& text) {
    const std::string path = testfs::temp_path(name + ".txt");
    // The stream is a temporary, closed at the end of this statement, so the script is complete on
    // disk before the child process opens it.
    std::ofstream(path) << text;
    return path;
}

// Runs `lines` on the sample; the shot lines name files made from `name`.
toolrun::Result inspect(const std::string& name, const std::string& lines,
                        const std::string& model = toolrun::sample_path()) {
    return run({kInspect, model, "--script", write_script(name, lines)});
}

testimg::Image read_png(const std::string& path) {
    testimg::Image img;
    // A failed read marks the test as failed but does not stop it: the caller gets the image in
    // whatever state the reader left it.
    EXPECT_TRUE(testimg::read_png(path, img)) << path;
    return img;
}

// Pixels whose largest channel difference exceeds `tolerance`.
int differing(const testimg::Image& a, const testimg::Image& b, int tolerance) {
    return testimg::compare_images(a, b, tolerance).differing;
}

// A shot of the sample by the inspector: `lines` then "shot".
testimg::Image inspect_shot(const std::string& name, const std::string& lines, const std::string& size = "") {
    const std::string png = testfs::temp_path(name + ".png");
    // The size is optional and follows the path: lines "pause" with size "200 200" give "pause",
    // then "shot PATH 200 200". `lines` needs no newline at its end.
    const toolrun::Result r = inspect(name, lines + "\nshot " + png + (size.empty() ? "" : " " + size) + "\n");
    EXPECT_EQ(r.status, 0) << r.err << r.out;
    EXPECT_EQ(r.err, "");
    return read_png(png);
}

testimg::Image penwick_shot(const std::string& name, std::vector<std::string> options) {
    // The "-shot" suffix keeps this file apart from the one inspect_shot makes, so a case can pass
    // the same name to both.
    const std::string png = testfs::temp_path(name + "-shot.png");
    std::vector<std::string> args{toolrun::kShot, toolrun::sample_path(), "-o", png};
    args.insert(args.end(), options.begin(), options.end());
    const toolrun::Result r = run(args);
    EXPECT_EQ(r.status, 0) << r.err;
    return read_png(png);
}

// The core's own picture of the sample after `set`: the viewer's start
// settings, then `set`, drawn once with the frame code at 512 x 512.
testimg::Image core_picture(const std::function<void(ModelInstance&)>& set) {
    static capture::OffscreenContext context;
    std::string error;
    if (!context.made()) {
        EXPECT_TRUE(capture::make_offscreen_context(512, 512, capture::GlBackend::automatic, context, error)) << error;
    }
    static std::unique_ptr<ModelInstance> m;
    if (!m) {
        m = std::make_unique<ModelInstance>();
        static mdl::GlTextureUploader uploader;
        EXPECT_FALSE(m->load(toolrun::sample_path(), uploader));
    }
    m->apply_start_settings();
    m->set_blend(0, 0.0);
    m->set_blend(1, 0.0);
    m->set_body(0);
    set(*m);
    init_render_state(1.0);
    glViewport(0, 0, 512, 512);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glPushMatrix();
    apply_view_transform(ViewCamera{});
    apply_frame_depth_state();
    static DrawContext dc;
    m->draw(dc);
    glPopMatrix();
    testimg::Image img;
    img.width = img.height = 512;
    img.rgb = capture::read_back_rgb(512, 512);
    return img;
}

// Each case asks two programs for the same picture, one by script lines and one by options. The
// body option is a single number built from the parts' choices: choice 1 of part 3 adds 1 and
// choice 1 of part 4 adds 2, so "scan" asks for --body 3. The cases also mix sequence names with
// numbers, and put pause both before and after the frame line; none of this may change the result.
TEST(ScriptShot, APausedFrameEqualsPenwickShotPixelForPixel) {
    const struct {
        const char* name;
        std::string lines;
        std::vector<std::string> shot_options;
        std::string size;
    } cases[] = {
        {"start", "pause", {}, ""},
        {"walk",
         "sequence walk\nframe 12\npause\nbody 3 1",
         {"--sequence", "walk", "--frame", "12", "--body", "1"},
         ""},
        {"scan",
         "pause\nsequence 3\nframe 20.5\nbody 4 1\nbody 3 1",
         {"--sequence", "scan", "--frame", "20.5", "--body", "3"},
         ""},
        // Blends start at the value 0, which penwick-shot draws on every frame.
        {"aim", "sequence aim\nframe 47\npause", {"--sequence", "2", "--frame", "47"}, ""},
        {"small",
         "sequence wave\nframe 9.25\npause",
         {"--sequence", "wave", "--frame", "9.25", "--size", "200", "200"},
         "200 200"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const testimg::Image mine = inspect_shot(std::string("same-") + c.name, c.lines, c.size);
        const testimg::Image theirs = penwick_shot(std::string("same-") + c.name, c.shot_options);
        // The sizes are checked first and stop the test on a mismatch, since comparing pixel by
        // pixel only makes sense for images of equal size.
        ASSERT_EQ(mine.width, theirs.width);
        ASSERT_EQ(mine.height, theirs.height);
        EXPECT_EQ(differing(mine, theirs, 0), 0);
    }
}

// Each case makes the same settings twice, by script lines in the child process and by direct
// calls on the core's model. The picture must equal the core's exactly and must also differ
// clearly from the plain one. Without the second check, settings that had no effect on either side
// would pass.
TEST(ScriptShot, ControllersAuxAndBlendsChangeThePictureAsTheCoreDrawsThem) {
    const struct {
        const char* name;
        std::string lines;
        std::function<void(ModelInstance&)> set;
    } cases[] = {
        {"head", "pause\ncontroller 0 60", [](ModelInstance& m) { m.set_controller(0, 60); }},
        {"dish", "pause\nbody 4 1\ncontroller 1 120\naux 6",
         [](ModelInstance& m) {
             // The script's choice 1 of part 4 is body 2 here, as the other parts stay at choice
             // 0.
             m.set_body(2);
             m.set_controller(1, 120);
             m.set_aux_channel(6);
         }},
        {"aim", "sequence aim\nframe 4\npause\nblend 0 40\nblend 1 -45",
         [](ModelInstance& m) {
             // The sequence is selected before the frame and the blends are set, the same order as
             // in the script, so that both blend values are applied with this sequence selected.
             m.select_sequence(2);
             m.frame = 4;
             m.set_blend(0, 40);
             m.set_blend(1, -45);
         }},
    };
    const testimg::Image plain = core_picture([](ModelInstance&) {});
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const testimg::Image mine = inspect_shot(std::string("pose-") + c.name, c.lines);
        const testimg::Image core = core_picture(c.set);
        EXPECT_EQ(differing(mine, core, 0), 0) << "the inspector draws other settings than asked";
        // More than 200 pixels must have a channel that is off by more than 24, so slight shading
        // differences do not count as a visible change.
        EXPECT_GT(differing(mine, plain, 24), 200) << "the settings should show in the picture";
    }
    // penwick-shot can say the body and frame but not the blend: the blend is what differs.
    const testimg::Image aim_zero = penwick_shot("aim-zero", {"--sequence", "aim", "--frame", "4"});
    EXPECT_GT(differing(inspect_shot("aim-blend", "sequence aim\nframe 4\npause\nblend 0 40"), aim_zero, 24), 200);
}

TEST(ScriptShot, AWideShotKeepsProportionsInsteadOfStretching) {
    // Same vertical field of view: the middle 360 columns of a 640 x 360
    // shot are the 360 x 360 shot. One script makes both and the wide one
    // again, which a context made for another size must not spoil.
    const std::string dir = testfs::temp_path("sizes-");
    // `dir` is a path prefix, not a directory: the files are named sizes-wide.png,
    // sizes-square.png and sizes-again.png.
    const toolrun::Result r = inspect("sizes", "pause\nshot " + dir + "wide.png 640 360\nshot " + dir +
                                                   "square.png 360 360\nshot " + dir + "again.png 640 360\n");
    ASSERT_EQ(r.status, 0) << r.err;
    const testimg::Image wide = read_png(dir + "wide.png"), square = read_png(dir + "square.png");
    EXPECT_EQ(differing(wide, read_png(dir + "again.png"), 0), 0);
    // The copy below reads columns 140 to 499 of 360 rows, so the test has to stop here if the
    // picture is smaller.
    ASSERT_EQ(wide.width, 640);
    ASSERT_EQ(wide.height, 360);
    // Copied from the square shot only to get its width, height and buffer size; the loop
    // overwrites every pixel.
    testimg::Image middle = square;
    for (int y = 0; y < 360; ++y) {
        // The margin on each side is (640 - 360) / 2 = 140 columns. A row of the result is 360 * 3
        // = 1080 bytes, so row 2 is written from byte 2160 on.
        std::copy_n(wide.at(140, y), 360 * 3, middle.rgb.data() + std::size_t(y) * 360 * 3);
    }
    // A few pixels may differ, fewer than 40 out of 129600, because the two shots are drawn at
    // different sizes.
    EXPECT_LT(differing(middle, square, 24), 40);
    // penwick-shot at this size gives a picture that must be far from the inspector's, which shows
    // that the comparison can tell a stretched model from one in proportion.
    const testimg::Image stretched = penwick_shot("stretched", {"--size", "640", "360"});
    EXPECT_GT(differing(wide, stretched, 24), 1000);
}

// One script takes all four shots, each with the overlays that the lines before it left on. The
// last shot is taken with both off again and must match the first exactly.
TEST(ScriptShot, SkeletonAndWireframeShowWhenOnAndShotsOfOneScriptDiffer) {
    const std::string dir = testfs::temp_path("overlay-");
    const toolrun::Result r = inspect("overlays", "pause\nshot " + dir + "plain.png\nskeleton on\nshot " + dir +
                                                      "bones.png\nskeleton off\nwireframe on\nshot " + dir +
                                                      "wire.png\nwireframe off\nshot " + dir + "again.png\n");
    ASSERT_EQ(r.status, 0) << r.err;
    const testimg::Image plain = read_png(dir + "plain.png"), bones = read_png(dir + "bones.png");
    const testimg::Image wire = read_png(dir + "wire.png"), again = read_png(dir + "again.png");
    EXPECT_EQ(differing(plain, again, 0), 0) << "turning the overlays off brings the plain picture back";
    // The bones are yellow lines with red joints, drawn over the model.
    int yellow = 0;
    // Counts line pixels only: a yellow of 255, 255, 0 passes all three limits, while a red joint
    // of 255, 0, 0 fails on green. The comparison adds 0 or 1.
    for (int y = 0; y < bones.height; ++y) {
        for (int x = 0; x < bones.width; ++x) {
            const std::uint8_t* p = bones.at(x, y);
            yellow += p[0] > 200 && p[1] > 170 && p[2] < 80;
        }
    }
    EXPECT_GT(yellow, 150);
    EXPECT_GT(differing(plain, bones, 24), 150);
    // Wireframe: the background shows through between the edges.
    auto is_background = [](const std::uint8_t* p) { return p[0] == 0 && p[1] == 0 && (p[2] == 127 || p[2] == 128); };
    // Counts pixels that the solid model covers but wireframe leaves as background. Blue may be
    // 127 or 128 because half of 255 is 127.5, which can round either way.
    int opened = 0;
    for (int y = 0; y < plain.height; ++y) {
        // One pair of bounds serves both pictures, as neither shot line gives a size.
        for (int x = 0; x < plain.width; ++x) opened += is_background(wire.at(x, y)) && !is_background(plain.at(x, y));
    }
    EXPECT_GT(opened, 2000);
}

// The statuses tell the causes apart: 1 for a model that cannot be opened, 2 for wrong arguments
// or a script that cannot be read or followed, 3 for a shot that cannot be written, and 0
// otherwise.
TEST(ScriptErrors, BadLinesFilesAndShotsEndWithTheirStatus) {
    const std::string late = testfs::temp_path("late.png");
    const std::string script = write_script("bad", "pause\n\n# a comment\nbody 9 0\nshot " + late + "\n");
    toolrun::Result r = run({kInspect, toolrun::sample_path(), "--script", script});
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.err, "penwick-inspect: " + script + ":4: no body part 9 (the model has 5 body parts)\n");
    EXPECT_FALSE(toolrun::file_exists(late)) << "nothing after a bad line runs";

    r = run({kInspect, toolrun::sample_path(), "--script", testfs::temp_path("no-such-script.txt")});
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find("cannot read the script"), std::string::npos) << r.err;

    const std::string missing = testfs::temp_path("missing.mdl");
    // The script passed here has a bad line of its own, yet the model's failure is what gets
    // reported. That message goes to standard output, unlike the script errors.
    r = run({kInspect, missing, "--script", script});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "unable to open " + missing + "\n");

    // The failed shot decides the status, not the quit after it, which would end with 0.
    r = inspect("unwritable", "shot /nonexistent-dir/a.png\nquit\n");
    EXPECT_EQ(r.status, 3);
    EXPECT_NE(r.err.find(":1: cannot write /nonexistent-dir/a.png"), std::string::npos) << r.err;

    // A bad line after quit does no harm, because the script ends before reaching it.
    r = inspect("quit", "quit\nnonsense\n");
    EXPECT_EQ(r.status, 0) << r.err;

    // In turn: no model, two models, --script without its file, and an option the inspector does
    // not take. a.mdl need not exist, since a missing model would give status 1 and these must
    // give 2.
    for (const std::vector<std::string>& args : {std::vector<std::string>{kInspect},
                                                 {kInspect, "a.mdl", "b.mdl"},
                                                 {kInspect, "a.mdl", "--script"},
                                                 {kInspect, "--frame", "a.mdl"}}) {
        r = run(args);
        EXPECT_EQ(r.status, 2) << args.size();
        EXPECT_NE(r.err.find("try 'penwick-inspect --help'"), std::string::npos);
    }
    // Help that was asked for is a success and goes to standard output, while the hint after wrong
    // arguments goes to standard error.
    r = run({kInspect, "--help"});
    EXPECT_EQ(r.status, 0);
    EXPECT_NE(r.out.find("usage: penwick-inspect MODEL.mdl [--script FILE]"), std::string::npos);
}

}  // namespace
