// Screenshots of X windows for the viewer's end-to-end test.
//
//   xshot grab WINDOW X Y W H OUT.png   the region of WINDOW (children included)
//   xshot compare A.png B.png MEAN FRACTION [DIFF.png]
//       exit 0 when the mean absolute channel difference is at most MEAN and
//       the share of pixels differing by more than 24 in some channel is at
//       most FRACTION; writes the difference image to DIFF.png when given.
//   xshot differs A.png B.png [PIXELS]  exit 0 when at least PIXELS pixels
//       (default 10) differ by more than 24 in some channel
//
// Reading back from the server rather than from GL shows what the user sees,
// including the sub-window over the main view.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "tests/support/png_image.h"

namespace {

using testimg::Image;

bool read_or_say(const std::string& path, Image& img) {
    if (testimg::read_png(path, img)) return true;
    std::fprintf(stderr, "xshot: cannot read %s\n", path.c_str());
    return false;
}

int channel(unsigned long pixel, unsigned long mask) {
    if (mask == 0) return 0;
    int shift = 0;
    while (((mask >> shift) & 1u) == 0) ++shift;
    const unsigned long max = mask >> shift;
    return static_cast<int>(((pixel & mask) >> shift) * 255u / max);
}

int grab(char** argv) {
    const Window window = std::strtoul(argv[2], nullptr, 0);
    const int x = std::atoi(argv[3]), y = std::atoi(argv[4]);
    const int w = std::atoi(argv[5]), h = std::atoi(argv[6]);
    Display* dpy = XOpenDisplay(nullptr);
    if (dpy == nullptr) {
        std::fprintf(stderr, "xshot: no display\n");
        return 1;
    }
    XImage* xi = XGetImage(dpy, window, x, y, static_cast<unsigned>(w), static_cast<unsigned>(h), AllPlanes, ZPixmap);
    if (xi == nullptr) {
        std::fprintf(stderr, "xshot: cannot read window %s\n", argv[2]);
        return 1;
    }
    Image img;
    img.width = w;
    img.height = h;
    img.rgb.resize(static_cast<std::size_t>(w) * h * 3);
    for (int j = 0; j < h; ++j) {
        for (int i = 0; i < w; ++i) {
            const unsigned long p = XGetPixel(xi, i, j);
            unsigned char* out = &img.rgb[(static_cast<std::size_t>(j) * w + i) * 3];
            out[0] = static_cast<unsigned char>(channel(p, xi->red_mask));
            out[1] = static_cast<unsigned char>(channel(p, xi->green_mask));
            out[2] = static_cast<unsigned char>(channel(p, xi->blue_mask));
        }
    }
    XDestroyImage(xi);
    XCloseDisplay(dpy);
    return testimg::write_png(argv[7], img) ? 0 : 1;
}

int compare(int argc, char** argv, bool want_same) {
    Image a, b;
    if (!read_or_say(argv[2], a) || !read_or_say(argv[3], b)) return 2;
    Image diff;
    const testimg::Difference d = testimg::compare_images(a, b, 24, &diff);
    if (!d.same_size) {
        std::fprintf(stderr, "xshot: sizes differ: %dx%d and %dx%d\n", a.width, a.height, b.width, b.height);
        return 1;
    }
    const std::size_t pixels = std::size_t(a.width) * std::size_t(a.height);
    const double changed_share = pixels == 0 ? 0 : double(d.differing) / double(pixels);
    std::printf("mean difference %.3f, changed pixels %d (%.4f)\n", d.mean, d.differing, changed_share);
    if (want_same) {
        const double max_mean = std::atof(argv[4]);
        const double max_changed = std::atof(argv[5]);
        const bool same = d.mean <= max_mean && changed_share <= max_changed;
        if (!same && argc > 6) testimg::write_png(argv[6], diff);
        return same ? 0 : 1;
    }
    // A change of a few characters of text is enough; the renderer is
    // deterministic, so there is no capture noise to rise above.
    const int min_pixels = argc > 4 ? std::atoi(argv[4]) : 10;
    return d.differing >= min_pixels ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    const std::string cmd = argc > 1 ? argv[1] : "";
    if (cmd == "grab" && argc == 8) return grab(argv);
    if (cmd == "compare" && argc >= 6) return compare(argc, argv, true);
    if (cmd == "differs" && (argc == 4 || argc == 5)) return compare(argc, argv, false);
    std::fprintf(stderr, "usage: xshot grab WINDOW X Y W H OUT.png\n"
                         "       xshot compare A.png B.png MEAN FRACTION [DIFF.png]\n"
                         "       xshot differs A.png B.png [PIXELS]\n");
    return 2;
}
