/*
 * Drives one loaded model through its sequences, settings, lighting, bodies and skins, and folds
 * what it reads back into a single checksum. run() prepares the render state, then walks the
 * sequences with frames(), settings(), clock_steps() and draw(), and finishes with lighting(), bad
 * sequence numbers and bodies(). The steps share the ModelInstance and change it, so each starts
 * from what the last one left, and reordering them can change the result.
 */
#include "tests/support/model_sweep.h"

#include <cmath>
#include <cstring>
#include <limits>

#include "pose/model_instance.h"
#include "pose/pose.h"
#include "render/draw_context.h"
#include "render/view.h"

namespace sweep {
namespace {

constexpr double kNan = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// Xors in a byte, then multiplies, wrapping at 64 bits, so the order of the data counts as well as
// its content. Numbers go in as their bits: a NaN is summed like any other value, and 0 and -0
// differ.
struct Sum {
    std::uint64_t value = 0;
    void add(const void* p, std::size_t n) {
        const auto* b = static_cast<const std::uint8_t*>(p);
        for (std::size_t i = 0; i < n; ++i) value = (value ^ b[i]) * 0x100000001B3ull;
    }
    void add_real(double v) { add(&v, sizeof v); }
    // Word by word: the pose is summed after every evaluation.
    void add_pose(const ModelInstance& m, int bones) {
        // Only the model's own bones are summed, not the rest of the array. The copy through
        // memcpy reads the floats as integers without breaking the aliasing rules.
        const std::size_t words = sizeof(Mat34) * std::size_t(bones) / 4;
        const auto* p = reinterpret_cast<const std::uint8_t*>(m.pose.bone_transform);
        for (std::size_t i = 0; i < words; ++i) {
            std::uint32_t w;
            std::memcpy(&w, p + 4 * i, 4);
            value = (value ^ w) * 0x100000001B3ull;
        }
    }
};

// Bodies past this many are sampled rather than walked: the count is a
// product of the file's divisors and can be in the billions.
constexpr int kBodiesWalked = 12;

void frames(ModelInstance& m, Sum& sum, int bones) {
    const double n = m.sequence_record(m.sequence).frame_count();
    // With 4 frames this gives last = 3 and tries 3.25 and 4 as well; with one frame or none, last
    // is 0. The entry 3e9 is beyond a 32-bit int, and denorm_min is the smallest float above 0.
    const double last = n > 1 ? n - 1 : 0;
    const double list[] = {0,     0.5,  1.25, last,  last + 0.25,
                           n,     1e6,  3e9,  -0.5,  -1.0,
                           -7.25, kNan, kInf, -kInf, std::numeric_limits<float>::denorm_min()};
    for (double f : list) {
        m.frame = float(f);
        m.compute_pose();
        sum.add_pose(m, bones);
    }
}

void settings(ModelInstance& m, Sum& sum, int bones) {
    const std::uint8_t edges[] = {0, 255, 1, 128, 77};
    for (std::uint8_t c : edges) {
        // The sum wraps to a byte, so the four controllers get different settings: edge 255 gives
        // 255, 30, 61, 92.
        for (int i = 0; i < 4; ++i) m.controller_setting[i] = std::uint8_t(c + 31 * i);
        m.blend_setting[0] = c;
        m.blend_setting[1] = std::uint8_t(255 - c);
        // The auxiliary setting is 0 to 64 through its setter; raw values
        // beyond are limited when read.
        m.aux_setting = std::uint8_t(c % 66 == 65 ? 255 : c % 65);
        m.frame = 0.5f;
        m.compute_pose();
        sum.add_pose(m, bones);
    }
    // The edges above yield 0, 60, 1, 63 and 12, all within the setter's limit, so a raw value
    // beyond it is tried here.
    m.aux_setting = 255;
    m.compute_pose();
    sum.add_pose(m, bones);

    const double values[] = {0, 17.5, -90, 180, 359.5, -360, 725, 1e300, kNan, -kInf};
    for (double v : values) {
        // The indices go one past both ends: 0 to 3 are the controllers, 4 the auxiliary channel,
        // and -1 and 5 name nothing. The blend axes are 0 and 1, tried from -1 to 2.
        for (int c = -1; c <= 5; ++c) sum.add_real(m.set_controller(c, v));
        sum.add_real(m.set_aux_channel(v));
        for (int axis = -1; axis <= 2; ++axis) sum.add_real(m.set_blend(axis, v));
    }
    // The settings the last odd value left.
    m.compute_pose();
    sum.add_pose(m, bones);
}

void clock_steps(ModelInstance& m, Sum& sum) {
    // The steps add up, as m.frame is not reset between them; the infinite and NaN ones come last
    // so that the ordinary steps work on ordinary frames.
    const double steps[] = {0.016, 0.1, 5.0, 0.0, -0.05, -0.2, -100.0, 1e-9, 0.0999, 1e30, kNan, kInf, -kInf};
    for (double dt : steps) {
        m.advance(dt);
        sum.add(&m.frame, sizeof m.frame);
    }
}

void lighting(ModelInstance& m, DrawContext& dc, Sum& sum, int bones) {
    m.setup_lights(dc);
    const float big = std::numeric_limits<float>::max();
    const float nanf = std::numeric_limits<float>::quiet_NaN();
    const Vec3 normals[] = {{{0, 0, 1}}, {{0, 0, -1}},       {{1, 0, 0}},    {{0, 0, 0}},
                            {{2, 0, 0}}, {{big, -big, big}}, {{nanf, 0, 1}}, {{0.6f, 0.8f, 0}}};
    for (int b = 0; b < bones; ++b) {
        for (const Vec3& n : normals) {
            // Flags 0 to 3 are every combination of the two lowest bits. The normals include a
            // zero one, one of length 2, huge ones and a NaN.
            for (std::int32_t flags = 0; flags < 4; ++flags) {
                const float v = m.shade_normal(dc, b, flags, n);
                sum.add(&v, sizeof v);
            }
            std::int32_t st[2];
            m.chrome_coords(dc, b, n, st);
            sum.add(st, sizeof st);
        }
    }
}

// The picture itself is not summed, only the body span and skin as they stand after drawing.
void draw(ModelInstance& m, DrawContext& dc, Sum& sum) {
    m.draw(dc);
    sum.add(&m.body_span, sizeof m.body_span);
    sum.add(&m.skin, sizeof m.skin);
}

void bodies(ModelInstance& m, DrawContext& dc, Sum& sum) {
    m.set_body(0);
    draw(m, dc, sum);
    const std::int32_t total = m.body_total();
    // A total of 6 walks bodies 1 to 5 after body 0; a total in the billions stops at body 11, and
    // the list below samples its far end.
    const std::int32_t walked = total < kBodiesWalked ? total : kBodiesWalked;
    for (std::int32_t b = 1; b < walked; ++b) {
        m.set_body(b);
        draw(m, dc, sum);
    }
    const std::int32_t odd[] = {total,
                                total - 1,
                                total / 2 + 1,
                                -1,
                                -total,
                                std::numeric_limits<std::int32_t>::max(),
                                std::numeric_limits<std::int32_t>::min()};
    for (std::int32_t b : odd) {
        m.set_body(b);
        draw(m, dc, sum);
    }
    // Back to a valid body, so that the part selections start from a known state.
    m.set_body(0);

    // Any caller may select a part, in range or not; the submodel it leaves
    // is then drawn on its own.
    const int parts = m.main_header().body_part_count();
    const int picks[] = {0, parts - 1, parts, -1, std::numeric_limits<int>::max(), std::numeric_limits<int>::min()};
    for (int p : picks) {
        m.select_submodel(p);
        sum.add(&m.body_span, sizeof m.body_span);
        // Without body parts there is no submodel to draw.
        if (parts > 0) m.draw_submodel(dc);
    }

    const std::int32_t families = m.texture_header().skin_family_count();
    const std::int32_t skins[] = {1, families - 1, families, -1, std::numeric_limits<std::int32_t>::max()};
    for (std::int32_t s : skins) {
        m.skin = s;
        draw(m, dc, sum);
    }
    m.skin = 0;
}

}  // namespace

std::uint64_t run(ModelInstance& m, DrawContext& dc) {
    Sum sum;
    init_render_state(1.0);
    apply_view_transform(ViewCamera{});
    m.apply_start_settings();

    const int bones = m.main_header().bone_count();
    const std::int32_t sequences = m.sequence_total();
    for (std::int32_t s = 0; s < sequences; ++s) {
        m.select_sequence(s);
        const std::string_view name = m.sequence_name();
        sum.add(name.data(), name.size());
        sum.value += std::uint64_t(m.sequence_length_ms());
        frames(m, sum, bones);
        settings(m, sum, bones);
        clock_steps(m, sum);
        // Draws at whatever frame the last clock step, minus infinity, left behind.
        draw(m, dc, sum);
        // The viewer's frame step, with a step of the clock.
        draw_model_frame(m, dc, 0.016f);
        draw_model_frame(m, dc, -0.3f);
    }
    lighting(m, dc, sum, bones);
    // Indices out of range, as the keys and tools may pass them.
    for (std::int32_t s : {sequences, -1, -sequences - 5, std::numeric_limits<std::int32_t>::max()}) {
        m.select_sequence(s);
        m.compute_pose();
        sum.add_pose(m, bones);
    }
    // A sequence set from outside, past the array: pose and draw fall back.
    m.sequence = sequences;
    draw(m, dc, sum);
    m.sequence = -1;
    draw(m, dc, sum);
    // The direct writes above left the sequence at -1; bodies() needs a valid one again.
    m.select_sequence(0);

    bodies(m, dc, sum);
    return sum.value;
}

}  // namespace sweep
