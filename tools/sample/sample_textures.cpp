#include "tools/sample/sample_textures.h"

#include <cmath>
#include <cstdint>

#include "model/model_format.h"

namespace sample {
namespace {

struct Rgb {
    double r, g, b;
};

// Fills palette entries [first, first + count) with a ramp through `stops`,
// evenly spaced; the first entry takes stops[0], the last the final stop.
void ramp(model_writer::Texture& t, int first, int count, std::initializer_list<Rgb> stops) {
    const Rgb* s = stops.begin();
    const int n = static_cast<int>(stops.size());
    for (int i = 0; i < count; ++i) {
        double x = count > 1 ? double(i) / (count - 1) * (n - 1) : 0;
        int k = static_cast<int>(x);
        if (k >= n - 1) k = n - 2;
        double f = x - k;
        auto mix = [&](double a, double b) {
            double v = a + (b - a) * f;
            return static_cast<std::uint8_t>(v < 0 ? 0 : v > 255 ? 255 : std::lround(v));
        };
        t.palette[3 * (first + i) + 0] = mix(s[k].r, s[k + 1].r);
        t.palette[3 * (first + i) + 1] = mix(s[k].g, s[k + 1].g);
        t.palette[3 * (first + i) + 2] = mix(s[k].b, s[k + 1].b);
    }
}

// A repeatable per-texel value in [0, 1): the same bytes on every run.
double noise(int x, int y, std::uint32_t seed) {
    std::uint32_t h =
        static_cast<std::uint32_t>(x) * 0x8da6b343u ^ static_cast<std::uint32_t>(y) * 0xd8163841u ^ seed * 0xcb1ab31fu;
    h ^= h >> 13;
    h *= 0x5bd1e995u;
    h ^= h >> 15;
    return (h & 0xFFFFu) / 65536.0;
}

// Index into a ramp of `count` entries at `first` for a shade in [0, 1].
std::uint8_t level(int first, int count, double shade) {
    if (shade < 0) shade = 0;
    if (shade > 1) shade = 1;
    return static_cast<std::uint8_t>(first + static_cast<int>(shade * (count - 1) + 0.5));
}

model_writer::Texture blank(const char* name, int flags, int width, int height) {
    model_writer::Texture t;
    t.name = name;
    t.flags = flags;
    t.width = width;
    t.height = height;
    t.pixels.assign(static_cast<std::size_t>(width * height), 0);
    return t;
}

}  // namespace

model_writer::Texture paint_texture() {
    model_writer::Texture t = blank("paint", 0, 128, 128);
    // 0-159 tangerine paint, 160-191 hazard yellow, 192-223 charcoal, 224-255 steel.
    ramp(t, 0, 160, {{70, 26, 12}, {196, 92, 30}, {244, 140, 52}, {255, 214, 150}});
    ramp(t, 160, 32, {{150, 110, 10}, {255, 204, 40}, {255, 240, 150}});
    ramp(t, 192, 32, {{14, 14, 20}, {48, 50, 62}, {96, 100, 118}});
    ramp(t, 224, 32, {{90, 96, 110}, {190, 198, 212}, {255, 255, 255}});
    const int paint = 0, paint_n = 160, yellow = 160, dark = 192, steel = 224, small = 32;
    for (int y = 0; y < 128; ++y) {
        for (int x = 0; x < 128; ++x) {
            std::uint8_t& px = t.pixels[static_cast<std::size_t>(y * 128 + x)];
            double grain = noise(x, y, 1) * 0.06 + noise(x / 4, y / 4, 2) * 0.05;
            if (y < 80) {
                // Panels 32 x 40 with a dark seam, a lit bevel below it, and rivets in the corners.
                int px_in = x % 32, py_in = y % 40;
                double shade = 0.62 + grain - 0.1 * py_in / 40.0;
                if (px_in == 0 || py_in == 0) {
                    px = level(dark, small, 0.15);
                    continue;
                }
                if (px_in == 1 || py_in == 1) shade = 0.86;
                if (px_in == 31 || py_in == 39) shade = 0.4;
                for (int cx : {5, 27}) {
                    for (int cy : {5, 35}) {
                        double d = std::hypot(px_in - cx, py_in - cy);
                        if (d < 1.9) shade = -1 - (1.9 - d);  // rivet
                    }
                }
                px = shade < 0 ? level(steel, small, 0.4 - (shade + 1)) : level(paint, paint_n, shade);
            } else if (y < 104) {
                // Hazard band: diagonal yellow and charcoal, framed by thin steel lines.
                if (y == 80 || y == 103) {
                    px = level(steel, small, 0.55);
                } else if (y == 81 || y == 102) {
                    px = level(dark, small, 0.1);
                } else {
                    bool stripe = ((x + y) / 8) % 2 == 0;
                    px = stripe ? level(yellow, small, 0.55 + grain) : level(dark, small, 0.25 + grain);
                }
            } else {
                // Grille: paint with dark horizontal slots.
                int row = (y - 104) % 6;
                if (row >= 2 && row <= 3 && x % 32 > 3 && x % 32 < 29) {
                    px = level(dark, small, row == 2 ? 0.05 : 0.2);
                } else {
                    px = level(paint, paint_n, (row == 4 ? 0.8 : 0.6) + grain);
                }
            }
        }
    }
    return t;
}

model_writer::Texture rubber_texture() {
    model_writer::Texture t = blank("rubber", 0, 64, 32);
    ramp(t, 0, 256, {{10, 10, 14}, {44, 46, 58}, {92, 96, 116}, {150, 156, 176}});
    for (int y = 0; y < 32; ++y) {
        for (int x = 0; x < 64; ++x) {
            // Ribs run around the shape: shading follows t only, plus grain.
            double rib = std::cos(y * 3.14159265358979323846 / 4);
            double shade = 0.34 + 0.3 * rib * rib + noise(x, y, 3) * 0.08;
            t.pixels[static_cast<std::size_t>(y * 64 + x)] = level(0, 256, shade);
        }
    }
    return t;
}

model_writer::Texture chrome_texture() {
    model_writer::Texture t = blank("chrome", mdl::TEX_CHROME, 64, 64);
    // Reflection of a sky above (0-127) and a warm floor below (128-255).
    ramp(t, 0, 128, {{40, 48, 70}, {110, 134, 170}, {196, 220, 246}, {255, 255, 255}});
    ramp(t, 128, 128, {{28, 22, 20}, {96, 80, 70}, {170, 160, 150}, {240, 236, 230}});
    for (int y = 0; y < 64; ++y) {
        for (int x = 0; x < 64; ++x) {
            double dx = (x + 0.5 - 32) / 32, dy = (y + 0.5 - 32) / 32;
            double d2 = dx * dx + dy * dy;
            // Bright steel that dims only towards the rim, a hard horizon
            // line and a soft highlight give it its polish.
            double shade = 0.92 - 0.4 * d2;
            if (std::fabs(dy) < 0.05) shade += 0.12;
            double hx = dx + 0.3, hy = dy + 0.35;
            shade += 0.3 * std::exp(-(hx * hx + hy * hy) * 14);
            bool sky = y < 32;
            t.pixels[static_cast<std::size_t>(y * 64 + x)] = sky ? level(0, 128, shade) : level(128, 128, shade);
        }
    }
    return t;
}

model_writer::Texture glow_texture() {
    model_writer::Texture t = blank("glow", mdl::TEX_FLAT, 32, 16);
    ramp(t, 0, 256, {{0, 40, 60}, {0, 150, 190}, {90, 240, 255}, {255, 255, 255}});
    for (int y = 0; y < 16; ++y) {
        for (int x = 0; x < 32; ++x) {
            // Bright along the middle row, with scan lines every other row.
            double band = 1 - std::fabs(y + 0.5 - 8) / 8;
            double shade = 0.35 + 0.6 * band * band + (y % 2 == 0 ? -0.08 : 0.04) + noise(x, y, 4) * 0.05;
            t.pixels[static_cast<std::size_t>(y * 32 + x)] = level(0, 256, shade);
        }
    }
    return t;
}

}  // namespace sample
