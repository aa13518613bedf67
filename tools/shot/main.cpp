// penwick-shot: renders one frame of a model as the viewer draws it and
// writes it as a PNG, or one loop of a sequence as an animated WebP or GIF.
#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>

#include "model/model_rules.h"
#include "model/texture_upload.h"
#include "tools/capture/animation_encode.h"
#include "tools/capture/frame_capture.h"
#include "tools/capture/offscreen_gl.h"
#include "tools/capture/png_file.h"
#include "tools/common/animation_clock.h"
#include "tools/common/cli_numbers.h"
#include "tools/common/output_file.h"
#include "tools/common/viewer_setup.h"

namespace {


// The limits in this text (4096, 1 .. 100, the 512 512 and 235 -90 defaults) are typed by hand,
// while main checks sizes and rates against constants. A changed constant needs the same change
// here and in the bad_option messages.
void usage(std::FILE* out) {
    std::fputs(
        "usage: penwick-shot MODEL.mdl -o OUT.png [--sequence N] [--frame F] [--body B]\n"
        "                    [--size W H] [--turn Y X] [--gl egl|glx]\n"
        "       penwick-shot MODEL.mdl -o OUT.webp|OUT.gif --animate [--fps N] [--sequence N]\n"
        "                    [--body B] [--size W H] [--turn Y X] [--gl egl|glx]\n"
        "Renders one frame of MODEL.mdl offscreen, with the viewer's projection, view,\n"
        "lighting and textures, and writes it to OUT.png. No window is shown, and no\n"
        "display is needed: without one it renders through EGL.\n"
        "  -o OUT.png      the picture to write (required)\n"
        "  --sequence N    sequence by index or name (default 0)\n"
        "  --frame F       frame of the sequence, wrapped into 0 .. frames-1 as playback\n"
        "                  does (default 0)\n"
        "  --body B        body number, 0 .. bodies-1 (default 0)\n"
        "  --size W H      picture size in pixels, 1 .. 4096 (default 512 512, the\n"
        "                  viewer's window; other shapes stretch as the window would)\n"
        "  --turn Y X      view turn in degrees about y, then x (default 235 -90)\n"
        "  --gl egl|glx    how to get the GL context: EGL on Mesa's surfaceless platform\n"
        "                  (no display needed) or GLX on DISPLAY (default: GLX when a\n"
        "                  display opens, EGL otherwise)\n"
        "  --animate       one loop of the sequence as an animated picture: lossless WebP\n"
        "                  for OUT.webp, GIF (256 colours) for OUT.gif; frame k is what\n"
        "                  --frame k*fps/N shows\n"
        "  --fps N         frames a second of the animation, 1 .. 100 (default the\n"
        "                  sequence's own rate, brought into that range)\n"
        "  --help          show this text\n"
        "Exit status: 0 written, 1 the model could not be loaded (the viewer's message),\n"
        "2 bad options, 3 no GL context or the picture could not be written.\n",
        out);
}

// Hands back the exit status from refuse_option, so main can refuse an option and leave in one
// return statement.
int bad_option(const std::string& why) { return tools::refuse_option("penwick-shot", why); }

// none also stands for a still picture, so main tells an unknown extension apart by testing the
// animate flag with it.
enum class Animation { none, webp, gif };

// The animated format an output's name asks for; none for any other name.
Animation animation_format(const std::string& path) {
    // Looks for the last dot or slash, whichever comes later, so a dot in a directory name is not
    // taken for an extension: "out.gif/frame" stops at the slash and gives none, while
    // "shots/a.GIF" yields "GIF", which is lowered and matches gif.
    const std::size_t dot = path.find_last_of("./");
    if (dot == std::string::npos || path[dot] != '.') return Animation::none;
    std::string extension = path.substr(dot + 1);
    // The lambda takes unsigned char because std::tolower is undefined for negative values, which
    // a plain char can hold for non-ASCII bytes.
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    if (extension == "webp") return Animation::webp;
    if (extension == "gif") return Animation::gif;
    return Animation::none;
}

}  // namespace

// Works in stages that depend on each other: parse the options, refuse bad combinations, make the
// GL context, load the model, check sequence and body against it, then draw. Checks that need no
// model come first, so a mistyped command line fails before any GL or file work.
int main(int argc, char** argv) {
    // The sequence stays text until the model is loaded, since it may be a name that only the
    // model can resolve.
    std::string path, out_path, sequence_key = "0";
    double frame = 0, turn_y = 0, turn_x = 0;
    int body = 0, width = 512, height = 512;
    // Separate flags record what was given, because 0 is a valid frame and a valid angle and so
    // cannot mean "not set".
    bool turned = false, animate = false, frame_given = false;
    double rate = 0;  // 0: the sequence's own
    capture::GlBackend backend = capture::GlBackend::automatic;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        // True when n more arguments follow the current one. With argc 4 and i 2, need(1) holds (3
        // < 4) and need(2) does not. It has to be tested before argv[i + n] is read.
        auto need = [&](int n) { return i + n < argc; };
        // Acts as soon as it is reached, so later arguments are not looked at, but a bad option
        // before it is still refused first.
        if (a == "--help" || a == "-h") {
            usage(stdout);
            return 0;
        } else if (a == "-o") {
            if (!need(1)) return bad_option("-o needs a file name");
            out_path = argv[++i];
        } else if (a == "--sequence") {
            if (!need(1)) return bad_option("--sequence needs an index or a name");
            sequence_key = argv[++i];
        } else if (a == "--frame") {
            // The short circuit matters: the parser runs only if a value exists, and the range
            // test reads frame only after a successful parse.
            if (!need(1) || !tools::parse_real(argv[i + 1], frame) || frame < 0) {
                return bad_option("--frame needs a number of at least 0");
            }
            frame_given = true;
            ++i;
        } else if (a == "--body") {
            if (!need(1) || !tools::parse_int(argv[i + 1], body) || body < 0) {
                return bad_option("--body needs a whole number of at least 0");
            }
            ++i;
        } else if (a == "--size") {
            if (!need(2) || !tools::parse_int(argv[i + 1], width) || !tools::parse_int(argv[i + 2], height) ||
                width < 1 || height < 1 || width > capture::kMaxPictureSide || height > capture::kMaxPictureSide) {
                return bad_option("--size needs a width and a height from 1 to 4096");
            }
            // Skips both values; the loop's own increment then moves past them to the next option.
            i += 2;
        } else if (a == "--turn") {
            if (!need(2) || !tools::parse_real(argv[i + 1], turn_y) || !tools::parse_real(argv[i + 2], turn_x)) {
                return bad_option("--turn needs two angles in degrees");
            }
            turned = true;
            i += 2;
        } else if (a == "--animate") {
            animate = true;
        } else if (a == "--fps") {
            if (!need(1) || !tools::parse_real(argv[i + 1], rate) || rate < tools::kMinAnimationRate ||
                rate > tools::kMaxAnimationRate) {
                return bad_option("--fps needs a number from 1 to 100");
            }
            ++i;
        } else if (a == "--gl") {
            if (!need(1) || !capture::parse_backend(argv[i + 1], backend)) {
                return bad_option("--gl needs egl or glx");
            }
            // Anything that matched no option goes to take_model_path, which stores it in path or
            // returns the reason for refusing it; an empty string means accepted.
            ++i;
        } else if (const std::string why = tools::take_model_path(a, path); !why.empty()) {
            return bad_option(why);
        }
    }
    if (path.empty()) return bad_option("no model file given");
    if (out_path.empty()) return bad_option("no output given (-o OUT.png)");
    const Animation format = animate ? animation_format(out_path) : Animation::none;
    if (animate && format == Animation::none) {
        return bad_option("--animate writes .webp or .gif files, not '" + out_path + "'");
    }
    if (animate && frame_given) return bad_option("--frame and --animate do not go together (it shows every frame)");
    // Zero can mean "not given" here because --fps accepts no rate below kMinAnimationRate.
    if (!animate && rate != 0) return bad_option("--fps goes with --animate");

    std::string error;
    // Declared before the model, the draw context and the uploader, so it is destroyed after them
    // on every return.
    capture::OffscreenContext context;
    if (!capture::make_offscreen_context(width, height, backend, context, error)) {
        std::fprintf(stderr, "penwick-shot: %s\n", error.c_str());
        return tools::kExitNoOutput;
    }
    // Loading uploads the textures, so the context comes first, as in the viewer.
    // Large (the group buffers, the pose state, the submodel scratch arrays):
    // on the heap, owned here.
    const auto owned_model = std::make_unique<ModelInstance>();
    const auto owned_draw = std::make_unique<DrawContext>();
    ModelInstance& model = *owned_model;
    DrawContext& draw_context = *owned_draw;
    mdl::GlTextureUploader uploader;  // the offscreen context's names, from 1 as in the viewer
    if (!tools::load_like_viewer(model, path, mdl::gl_texture_uploader(uploader))) return tools::kExitBadFile;
    // Runs before the sequence, frame and body are set below, so the command line has the last
    // word.
    model.apply_start_settings();

    const int sequence = tools::find_sequence(model, sequence_key);
    // A negative index means no match. It counts as a bad option, though it can only be found out
    // once the model is loaded.
    if (sequence < 0) {
        return bad_option("--sequence: no sequence '" + sequence_key + "' (the model has " +
                          std::to_string(model.sequence_total()) + ")");
    }
    const std::int64_t bodies = mdl::body_count(model.header.data());
    // Body 0 passes whatever the count is; others must be below it. With 4 bodies, 3 is accepted
    // and 4 refused.
    if (body != 0 && body >= bodies) {
        return bad_option("--body: " + std::to_string(body) + " is not below the model's " + std::to_string(bodies) +
                          " bodies");
    }
    model.select_sequence(sequence);
    const mdl::SequenceRecord record = model.sequence_record(sequence);
    // Wrapping needs the chosen sequence's frame count, so this follows the lookup. With --animate
    // the drawer below replaces this value for each picture.
    model.frame = playback_frame(frame, record.frame_count());
    model.set_body(body);

    ViewCamera v;
    // Without --turn the camera keeps its own defaults; the option replaces both angles together.
    if (turned) {
        v.turn_y = static_cast<float>(turn_y);
        v.turn_x = static_cast<float>(turn_x);
    }
    if (!animate) {
        const std::vector<std::uint8_t> rgb = capture::capture_frame(model, draw_context, v, width, height);
        if (!capture::write_png_rgb(out_path, width, height, rgb, error)) {
            std::fprintf(stderr, "penwick-shot: %s\n", error.c_str());
            return tools::kExitNoOutput;
        }
        return 0;
    }

    tools::AnimationClock clock;
    // A rate of 0 asks for the sequence's own. The clock then fixes how many pictures the loop has
    // and which sequence frame each one shows.
    if (!tools::plan_animation(record.fps(), record.frame_count(), rate, clock, error)) {
        return bad_option("--animate: " + error);
    }
    const capture::AnimationShape shape{width, height, clock.frames, clock.rate};
    // Sets the frame from k each time instead of stepping it, so a picture does not depend on the
    // one before. By the rule in the help text, a 30 fps sequence at --fps 15 shows frame 6 in
    // picture 3. It captures by reference, so it must not outlive the model, clock and camera.
    const capture::FrameDrawer draw = [&](int k, std::vector<std::uint8_t>& rgb) {
        model.frame = clock.sequence_frame(k);
        rgb = capture::capture_frame(model, draw_context, v, width, height);
    };
    std::vector<std::uint8_t> bytes;
    // The else branch can only be GIF, since none was refused earlier when animating.
    const bool encoded = format == Animation::webp ? capture::encode_webp_animation(shape, draw, bytes, error)
                                                   : capture::encode_gif_animation(shape, draw, bytes, error);
    // The animation is encoded in memory first, so a failed encoding never reaches the output
    // file. Whichever step failed has left its reason in error.
    if (!encoded || !tools::write_file_whole(out_path, bytes, error)) {
        std::fprintf(stderr, "penwick-shot: %s\n", error.c_str());
        return tools::kExitNoOutput;
    }
    return 0;
}
