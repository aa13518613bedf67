// What a thumbnail of the sample costs, and what an animated picture saves.
//
// Thumbnail: penwick-shot at 256 x 256 through EGL (no display) against
// GLX (on the display of DISPLAY; run this under Xvfb, e.g. through
// tests/support/with_xvfb.sh), in interleaved rounds, each a fresh process
// as a file manager starts one. Each round also runs this program's child
// mode, which makes the same thumbnail stage by stage in a fresh process
// and times context creation, load (read, validation, texture upload),
// draw (frame and read-back) and PNG writing; process start and exit is the
// time of a penwick-shot run that only prints its help. Medians of wall time.
//
// Animation: the walk at 512 x 512 as one animated WebP and one GIF against
// the same 32 frames as separate PNGs (32 runs of penwick-shot --frame k):
// wall time and bytes.
//
//   bench_thumbnail [--rounds N]      (default 9)
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "model/texture_upload.h"
#include "render/draw_context.h"
#include "tools/capture/frame_capture.h"
#include "tools/capture/offscreen_gl.h"
#include "tools/capture/png_file.h"
#include "tools/common/viewer_setup.h"
#include "tools/model_writer/model_writer.h"
#include "tools/sample/sample_model.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

double since(Clock::time_point t) { return std::chrono::duration<double, std::milli>(Clock::now() - t).count(); }

// Runs argv with DISPLAY removed when `no_display`; wall milliseconds, or -1 on failure.
double run_ms(const std::vector<std::string>& argv, bool no_display, const char* capture_to = nullptr) {
    std::fflush(stdout);  // or the child's freopen writes out what this process printed so far
    const Clock::time_point start = Clock::now();
    const pid_t pid = fork();
    if (pid == 0) {
        if (no_display) unsetenv("DISPLAY");
        if (capture_to) {
            std::FILE* f = std::freopen(capture_to, "w", stdout);
            (void)f;
        } else if (std::FILE* f = std::freopen("/dev/null", "w", stdout); !f) {
            _exit(127);
        }
        std::vector<char*> args;
        for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        execv(args[0], args.data());
        _exit(127);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    const double ms = since(start);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? ms : -1;
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

// The thumbnail stage by stage, in this fresh process; prints the stages' ms.
int child(capture::GlBackend backend, const std::string& model_path, const std::string& out) {
    Clock::time_point t = Clock::now();
    capture::OffscreenContext context;
    std::string error;
    if (!capture::make_offscreen_context(256, 256, backend, context, error)) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 3;
    }
    const double context_ms = since(t);
    t = Clock::now();
    auto model = std::make_unique<ModelInstance>();
    auto dc = std::make_unique<DrawContext>();
    mdl::GlTextureUploader uploader;
    if (!tools::load_like_viewer(*model, model_path, mdl::gl_texture_uploader(uploader))) return 1;
    model->apply_start_settings();
    const double load_ms = since(t);
    t = Clock::now();
    const std::vector<std::uint8_t> rgb = capture::capture_frame(*model, *dc, ViewCamera{}, 256, 256);
    const double draw_ms = since(t);
    t = Clock::now();
    if (!capture::write_png_rgb(out, 256, 256, rgb, error)) return 3;
    const double png_ms = since(t);
    std::printf("%f %f %f %f\n", context_ms, load_ms, draw_ms, png_ms);
    return 0;
}

struct Stages {
    std::vector<double> total, start, context, load, draw, png;
};

std::uintmax_t bytes_of(const std::vector<std::string>& paths) {
    std::uintmax_t sum = 0;
    for (const std::string& p : paths) sum += fs::file_size(p);
    return sum;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 5 && std::strcmp(argv[1], "--child") == 0) {
        return child(std::strcmp(argv[2], "egl") == 0 ? capture::GlBackend::egl : capture::GlBackend::glx, argv[3],
                     argv[4]);
    }
    int rounds = 9;
    if (argc == 3 && std::strcmp(argv[1], "--rounds") == 0) rounds = std::max(1, std::atoi(argv[2]));
    const std::string self = fs::canonical("/proc/self/exe");
    const std::string shot = PENWICK_SHOT_EXE;
    const fs::path dir = fs::temp_directory_path() / ("penwick-bench-thumbnail-" + std::to_string(getpid()));
    fs::create_directories(dir);
    const std::string model = (dir / "tinker.mdl").string();
    model_writer::write(sample::sample_model(), model);
    const bool have_glx = std::getenv("DISPLAY") && *std::getenv("DISPLAY");
    if (!have_glx) std::printf("DISPLAY is not set: GLX is left out (run under Xvfb to compare)\n");

    Stages egl, glx;
    const std::string out = (dir / "thumb.png").string(), stages = (dir / "stages.txt").string();
    for (int r = 0; r < rounds; ++r) {
        for (int b = 0; b < (have_glx ? 2 : 1); ++b) {
            Stages& s = b == 0 ? egl : glx;
            const char* gl = b == 0 ? "egl" : "glx";
            s.total.push_back(run_ms({shot, model, "-o", out, "--size", "256", "256", "--gl", gl}, b == 0));
            s.start.push_back(run_ms({shot, "--help"}, b == 0));
            if (run_ms({self, "--child", gl, model, out}, b == 0, stages.c_str()) < 0) {
                std::fprintf(stderr, "the %s child failed\n", gl);
                return 1;
            }
            double c = 0, l = 0, d = 0, p = 0;
            if (std::FILE* f = std::fopen(stages.c_str(), "r")) {
                if (std::fscanf(f, "%lf %lf %lf %lf", &c, &l, &d, &p) != 4) c = l = d = p = 0;
                std::fclose(f);
            }
            s.context.push_back(c), s.load.push_back(l), s.draw.push_back(d), s.png.push_back(p);
        }
    }
    std::printf("thumbnail of the sample at 256 x 256, median of %d rounds (ms, wall):\n", rounds);
    std::printf("  %-4s %8s %8s %8s %8s %8s %8s\n", "", "total", "start", "context", "load", "draw", "png");
    for (int b = 0; b < (have_glx ? 2 : 1); ++b) {
        const Stages& s = b == 0 ? egl : glx;
        const double total = median(s.total);
        std::printf("  %-4s %8.1f %8.1f %8.1f %8.1f %8.1f %8.1f\n", b == 0 ? "egl" : "glx", total, median(s.start),
                    median(s.context), median(s.load), median(s.draw), median(s.png));
        std::printf("  %-4s %8s %7.0f%% %7.0f%% %7.0f%% %7.0f%% %7.0f%%   (shares of the total)\n", "", "",
                    100 * median(s.start) / total, 100 * median(s.context) / total, 100 * median(s.load) / total,
                    100 * median(s.draw) / total, 100 * median(s.png) / total);
    }
    if (have_glx) std::printf("  egl / glx total: %.2f\n", median(egl.total) / median(glx.total));

    // The walk: 33 frames at 30 fps, 32 picture frames.
    std::vector<double> webp_ms, gif_ms, pngs_ms;
    const std::string webp = (dir / "walk.webp").string(), gif = (dir / "walk.gif").string();
    std::vector<std::string> pngs;
    for (int k = 0; k < 32; ++k) pngs.push_back((dir / ("walk" + std::to_string(k) + ".png")).string());
    const int animation_rounds = std::max(1, rounds / 3);
    for (int r = 0; r < animation_rounds; ++r) {
        webp_ms.push_back(run_ms({shot, model, "-o", webp, "--sequence", "walk", "--animate", "--gl", "egl"}, true));
        gif_ms.push_back(run_ms({shot, model, "-o", gif, "--sequence", "walk", "--animate", "--gl", "egl"}, true));
        double sum = 0;
        for (int k = 0; k < 32; ++k) {
            sum += run_ms({shot, model, "-o", pngs[k], "--sequence", "walk", "--frame", std::to_string(k), "--gl", "egl"},
                          true);
        }
        pngs_ms.push_back(sum);
    }
    const double png_bytes = double(bytes_of(pngs));
    std::printf("the walk at 512 x 512, 32 frames, median of %d rounds (EGL):\n", animation_rounds);
    std::printf("  %-24s %9s %12s %14s\n", "", "ms", "bytes", "vs the PNGs");
    std::printf("  %-24s %9.0f %12.0f %14s\n", "32 PNGs (32 runs)", median(pngs_ms), png_bytes, "1");
    std::printf("  %-24s %9.0f %12ju   time %.2f, size %.2f\n", "animated WebP (lossless)", median(webp_ms),
                bytes_of({webp}), median(webp_ms) / median(pngs_ms), double(bytes_of({webp})) / png_bytes);
    std::printf("  %-24s %9.0f %12ju   time %.2f, size %.2f\n", "GIF (256 colours)", median(gif_ms), bytes_of({gif}),
                median(gif_ms) / median(pngs_ms), double(bytes_of({gif})) / png_bytes);
    fs::remove_all(dir);
    return 0;
}
