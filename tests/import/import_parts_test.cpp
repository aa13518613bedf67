// The import's own pieces where the files do not reach every case: euler
// angles that the pose engine turns back into the rotation (at the quarter
// turn of pitch too, and continuous from a given neighbour), and palettes
// (exact up to 256 colours, median cut beyond).
#include <gtest/gtest.h>

#include <cmath>
#include <map>

#include "pose/math3d.h"
#include "tools/import/import_math.h"
#include "tools/import/palette.h"

namespace {

using gltf_import::Trs;
using gltf_import::Xform;

constexpr double kPi = 3.14159265358979323846;

Xform rotation(double ax, double ay, double az, double angle) {
    const double len = std::sqrt(ax * ax + ay * ay + az * az);
    const double s = std::sin(angle / 2);
    Trs t;
    t.r = {ax / len * s, ay / len * s, az / len * s, std::cos(angle / 2)};
    return gltf_import::trs_matrix(t);
}

// The largest entry difference between `x`'s rotation and the engine's
// rotation of the angles.
double engine_difference(const Xform& x, const std::array<double, 3>& angles) {
    Quat q;
    euler_to_quat(Vec3{{float(angles[0]), float(angles[1]), float(angles[2])}}, q);
    Mat34 m;
    quat_to_matrix(q, m);
    double worst = 0;
    for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 3; ++c) worst = std::fmax(worst, std::fabs(m[r][c] - x.m[r][c]));
    }
    return worst;
}

TEST(ImportEuler, TheEngineTurnsTheAnglesBackIntoTheRotation) {
    struct Case {
        double ax, ay, az, angle;
    };
    const Case cases[] = {
        {1, 0, 0, 0},          {1, 0, 0, 1.0},     {0, 1, 0, -2.0},      {0, 0, 1, 3.1},
        {0, 1, 0, kPi / 2},    {0, 1, 0, -kPi / 2},  // pitch at a quarter turn: roll and yaw share an axis
        {1, 1, 0, kPi},        {1, 2, 3, 0.7},     {-3, 1, 2, 2.9},      {0, 0, 1, kPi},
    };
    std::vector<Xform> rotations;
    for (const Case& c : cases) rotations.push_back(rotation(c.ax, c.ay, c.az, c.angle));
    // Yaw after a quarter turn of pitch after roll: the angles' own gimbal lock.
    for (const double pitch : {kPi / 2, -kPi / 2}) {
        rotations.push_back(gltf_import::compose(rotation(0, 0, 1, 0.5),
                                                 gltf_import::compose(rotation(0, 1, 0, pitch), rotation(1, 0, 0, 0.3))));
    }
    for (const Xform& x : rotations) {
        EXPECT_LE(engine_difference(x, gltf_import::euler_angles(x)), 1e-6);
        // The other angle set, and whole turns, chosen to stay near a neighbour.
        for (const std::array<double, 3> near : {std::array<double, 3>{7, -7, 13}, std::array<double, 3>{3, 3, -3}}) {
            const auto a = gltf_import::euler_angles(x, near);
            EXPECT_LE(engine_difference(x, a), 1e-6);
            for (int k = 0; k < 3; ++k) EXPECT_LE(std::fabs(a[std::size_t(k)] - near[std::size_t(k)]), 2 * kPi);
        }
    }
}

TEST(ImportEuler, AnglesSampledAlongATurnStayContinuous) {
    // A spin about z by more than a whole turn, frame after frame.
    std::array<double, 3> previous = gltf_import::euler_angles(rotation(0, 0, 1, 0));
    for (int k = 1; k <= 100; ++k) {
        const auto a = gltf_import::euler_angles(rotation(0.2, 0.1, 1, 0.08 * k), previous);
        for (int c = 0; c < 3; ++c) EXPECT_LE(std::fabs(a[std::size_t(c)] - previous[std::size_t(c)]), 0.2) << k;
        previous = a;
    }
}

std::vector<std::uint8_t> expand(const std::vector<std::uint8_t>& indices, const std::array<std::uint8_t, 768>& palette) {
    std::vector<std::uint8_t> rgb;
    for (std::uint8_t i : indices) rgb.insert(rgb.end(), &palette[3 * std::size_t(i)], &palette[3 * std::size_t(i)] + 3);
    return rgb;
}

TEST(ImportPalette, UpTo256ColoursExactBeyondThatTheNearestOf256) {
    for (const int colours : {1, 2, 255, 256}) {
        std::vector<std::uint8_t> rgb;
        for (int p = 0; p < 1000; ++p) {
            const int c = (p * 7) % colours;
            rgb.insert(rgb.end(), {std::uint8_t(c), std::uint8_t(255 - c), std::uint8_t(c * 3)});
        }
        std::vector<std::uint8_t> indices;
        std::array<std::uint8_t, 768> palette;
        EXPECT_EQ(gltf_import::palettize(rgb, indices, palette), colours);
        EXPECT_EQ(expand(indices, palette), rgb) << colours << " colours";
    }
    // A smooth gradient of 64 x 64 colours: 256 entries, each pixel within a
    // few levels of its own colour.
    std::vector<std::uint8_t> rgb;
    for (int y = 0; y < 64; ++y) {
        for (int x = 0; x < 64; ++x) rgb.insert(rgb.end(), {std::uint8_t(x * 4), std::uint8_t(y * 4), 128});
    }
    std::vector<std::uint8_t> indices;
    std::array<std::uint8_t, 768> palette;
    EXPECT_EQ(gltf_import::palettize(rgb, indices, palette), 256);
    const std::vector<std::uint8_t> back = expand(indices, palette);
    int worst = 0;
    for (std::size_t i = 0; i < rgb.size(); ++i) worst = std::max(worst, std::abs(int(rgb[i]) - int(back[i])));
    EXPECT_LE(worst, 12);
}

}  // namespace
