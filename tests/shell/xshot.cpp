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
#include <png.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

struct Image {
    int width = 0;
    int height = 0;
    std::vector<unsigned char> rgb;  // row-major, 3 bytes a pixel
};

bool write_png(const std::string& path, const Image& img) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (f == nullptr) return false;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        std::fclose(f);
        return false;
    }
    png_init_io(png, f);
    png_set_IHDR(png, info, img.width, img.height, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (int y = 0; y < img.height; ++y) {
        png_write_row(png, const_cast<png_bytep>(&img.rgb[static_cast<std::size_t>(y) * img.width * 3]));
    }
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    std::fclose(f);
    return true;
}

bool read_png(const std::string& path, Image& img) {
    png_image pi;
    std::memset(&pi, 0, sizeof pi);
    pi.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&pi, path.c_str())) {
        std::fprintf(stderr, "xshot: cannot read %s\n", path.c_str());
        return false;
    }
    pi.format = PNG_FORMAT_RGB;
    img.width = static_cast<int>(pi.width);
    img.height = static_cast<int>(pi.height);
    img.rgb.assign(PNG_IMAGE_SIZE(pi), 0);
    if (!png_image_finish_read(&pi, nullptr, img.rgb.data(), 0, nullptr)) {
        std::fprintf(stderr, "xshot: cannot decode %s\n", path.c_str());
        return false;
    }
    return true;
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
    return write_png(argv[7], img) ? 0 : 1;
}

struct Difference {
    double mean = 0;            // mean absolute channel difference, 0..255
    std::size_t changed = 0;    // pixels with a channel differing by more than 24
    double changed_share = 0;
};

bool difference(const Image& a, const Image& b, Difference& d, Image* diff) {
    if (a.width != b.width || a.height != b.height) {
        std::fprintf(stderr, "xshot: sizes differ: %dx%d and %dx%d\n", a.width, a.height, b.width, b.height);
        return false;
    }
    const std::size_t pixels = static_cast<std::size_t>(a.width) * a.height;
    double sum = 0;
    std::size_t changed = 0;
    if (diff != nullptr) *diff = a;
    for (std::size_t p = 0; p < pixels; ++p) {
        int worst = 0;
        for (int c = 0; c < 3; ++c) {
            const int delta = std::abs(a.rgb[p * 3 + c] - b.rgb[p * 3 + c]);
            sum += delta;
            if (delta > worst) worst = delta;
        }
        if (worst > 24) ++changed;
        if (diff != nullptr) {
            for (int c = 0; c < 3; ++c) diff->rgb[p * 3 + c] = 0;
            diff->rgb[p * 3] = static_cast<unsigned char>(worst);
        }
    }
    d.mean = pixels == 0 ? 0 : sum / (3.0 * pixels);
    d.changed = changed;
    d.changed_share = pixels == 0 ? 0 : static_cast<double>(changed) / pixels;
    return true;
}

int compare(int argc, char** argv, bool want_same) {
    Image a, b;
    if (!read_png(argv[2], a) || !read_png(argv[3], b)) return 2;
    Image diff;
    Difference d;
    if (!difference(a, b, d, &diff)) return 1;
    std::printf("mean difference %.3f, changed pixels %zu (%.4f)\n", d.mean, d.changed, d.changed_share);
    if (want_same) {
        const double max_mean = std::atof(argv[4]);
        const double max_changed = std::atof(argv[5]);
        const bool same = d.mean <= max_mean && d.changed_share <= max_changed;
        if (!same && argc > 6) write_png(argv[6], diff);
        return same ? 0 : 1;
    }
    // A change of a few characters of text is enough; the renderer is
    // deterministic, so there is no capture noise to rise above.
    const std::size_t min_pixels = argc > 4 ? std::strtoul(argv[4], nullptr, 10) : 10;
    return d.changed >= min_pixels ? 0 : 1;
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
