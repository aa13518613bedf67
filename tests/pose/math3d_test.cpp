/*
 * Checks the vector, quaternion and 3x4 matrix functions against values worked out by hand or
 * computed separately in double. Matrices are indexed row first, with the rotation in columns 0 to
 * 2 and the translation in column 3; quaternions are stored x, y, z, w. Several cases pin
 * behaviour that callers can trip over: quat_slerp may change its second argument, quat_to_matrix
 * leaves the translation as it was, and vec_normalize returns the length. Exact comparisons are
 * used where the arithmetic has no rounding or where the rounding itself is under test.
 */
#include "pose/math3d.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

constexpr double kPi = 3.14159265358979323846;
// Sine and cosine of 45 degrees, so the two nonzero components of the quaternion for a quarter
// turn.
const float kHalfRoot2 = float(std::sqrt(0.5));

// Compares component by component with the sign, so q and -q count as different here. A tolerance
// of 0 demands equal values, though -0 still matches 0.
void expect_quat_near(const Quat& q, float x, float y, float z, float w, float tol = 1e-5f) {
    EXPECT_NEAR(q[0], x, tol);
    EXPECT_NEAR(q[1], y, tol);
    EXPECT_NEAR(q[2], z, tol);
    EXPECT_NEAR(q[3], w, tol);
}

Mat34 rotation_matrix(const double r[3][3], float tx = 0, float ty = 0, float tz = 0) {
    Mat34 m;
    const float t[3] = {tx, ty, tz};
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j) m[i][j] = float(r[i][j]);
        m[i][3] = t[i];
    }
    return m;
}

// The bound holds for each component, not for the length of the difference: (0, -0.0009, 0.0009)
// is about 0.00127 long and still close. Both argument orders are tried, so a missing absolute
// value would show.
TEST(VecClose, BoundIsTheDoubleThousandth) {
    struct Case {
        Vec3 b;
        int close;
    } cases[] = {
        {{0.0009f, 0, 0}, 1},
        {{0.0011f, 0, 0}, 0},
        // The float nearest 0.001 lies just above the double bound.
        {{0.001f, 0, 0}, 0},
        {{0, -0.0009f, 0.0009f}, 1},
        {{0, 0, -0.0011f}, 0},
    };
    const Vec3 origin{0, 0, 0};
    for (const Case& c : cases) {
        EXPECT_EQ(vec_close(origin, c.b), c.close) << c.b[0] << " " << c.b[1] << " " << c.b[2];
        EXPECT_EQ(vec_close(c.b, origin), c.close);
    }
}

TEST(VecNormalize, ZeroVectorIsLeftAlone) {
    Vec3 zero{0, 0, 0};
    EXPECT_EQ(vec_normalize(zero), 0.0);
    EXPECT_EQ(zero[0], 0.0f);
    EXPECT_EQ(zero[1], 0.0f);
    EXPECT_EQ(zero[2], 0.0f);

    Vec3 v{3, 4, 0};
    EXPECT_DOUBLE_EQ(vec_normalize(v), 5.0);
    EXPECT_FLOAT_EQ(v[0], 0.6f);
    EXPECT_FLOAT_EQ(v[1], 0.8f);
    EXPECT_EQ(v[2], 0.0f);
}

// The length is a float32 result, and the components are divided by it as
// stored: the root, 130.7942533858..., is stored as 130.79425048828125, and
// each component divided by the unrounded root comes out one ulp nearer 0
// than below.
TEST(VecNormalize, DividesByTheLengthAsStored) {
    // Hexadecimal float literals state the expected bits exactly, which the one-ulp difference
    // needs; EXPECT_FLOAT_EQ would accept a neighbouring float.
    Vec3 v{52.4375f, -115.0625f, -33.4375f};
    EXPECT_EQ(vec_normalize(v), 0x1.0596a8p+7f);
    EXPECT_EQ(v[0], 0x1.9a89b6p-2f);
    EXPECT_EQ(v[1], -0x1.c26ad8p-1f);
    EXPECT_EQ(v[2], -0x1.05c904p-2f);
}

TEST(EulerToQuat, HalfTurnAboutZ) {
    Quat q;
    euler_to_quat(Vec3{0, 0, 0}, q);
    expect_quat_near(q, 0, 0, 0, 1, 0);
    // float(kPi) lies slightly above pi, so w comes out near -4e-8 instead of 0 and this check
    // needs a tolerance.
    euler_to_quat(Vec3{0, 0, float(kPi)}, q);
    expect_quat_near(q, 0, 0, 1, 0, 1e-6f);
}

// Angles 0, 1, 2 turn about x, y and z, applied in that order: the matrix of
// the quaternion is Rz(a2) * Ry(a1) * Rx(a0).
TEST(EulerToQuat, ComposesXThenYThenZ) {
    // Three different nonzero angles, one of them negative, make a swapped order or a wrong sign
    // change the matrix.
    const double a[3] = {0.3, -0.7, 1.1};
    const double cx = std::cos(a[0]), sx = std::sin(a[0]);
    const double cy = std::cos(a[1]), sy = std::sin(a[1]);
    const double cz = std::cos(a[2]), sz = std::sin(a[2]);
    const double rx[3][3] = {{1, 0, 0}, {0, cx, -sx}, {0, sx, cx}};
    const double ry[3][3] = {{cy, 0, sy}, {0, 1, 0}, {-sy, 0, cy}};
    const double rz[3][3] = {{cz, -sz, 0}, {sz, cz, 0}, {0, 0, 1}};
    double zy[3][3] = {}, expected[3][3] = {};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            for (int k = 0; k < 3; ++k) zy[i][j] += rz[i][k] * ry[k][j];
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            for (int k = 0; k < 3; ++k) expected[i][j] += zy[i][k] * rx[k][j];

    Quat q;
    euler_to_quat(Vec3{float(a[0]), float(a[1]), float(a[2])}, q);
    // Zeroed first because quat_to_matrix does not write column 3.
    Mat34 m{};
    quat_to_matrix(q, m);
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) EXPECT_NEAR(m[i][j], expected[i][j], 1e-6) << i << "," << j;
}

TEST(QuatToMatrix, WritesRotationOnlyAndKeepsColumnThree) {
    // The elements start as 100 to 111, values no rotation can contain, so an element left
    // unwritten shows, and column 3 must still read 103, 107 and 111.
    Mat34 m;
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 4; ++c) m[r][c] = 100.0f + float(r * 4 + c);
    quat_to_matrix(Quat{0, 0, 0, 1}, m);
    for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 3; ++c) EXPECT_EQ(m[r][c], r == c ? 1.0f : 0.0f);
        EXPECT_EQ(m[r][3], 100.0f + float(r * 4 + 3));
    }

    // A quarter turn about z takes x to y.
    quat_to_matrix(Quat{0, 0, kHalfRoot2, kHalfRoot2}, m);
    const float expected[3][3] = {{0, -1, 0}, {1, 0, 0}, {0, 0, 1}};
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) EXPECT_NEAR(m[r][c], expected[r][c], 1e-6f);
}

// q and -q are the same rotation, so quat_slerp flips q in place when -q lies nearer to p. Callers
// that need q afterwards must pass a copy.
TEST(QuatSlerp, NegatesTheCallersOppositeQuaternion) {
    Quat p{0, 0, 0, 1};
    Quat q{0, 0, 0, -1};
    Quat out;
    quat_slerp(p, q, 0.5, out);
    expect_quat_near(q, 0, 0, 0, 1, 0);
    expect_quat_near(out, 0, 0, 0, 1, 0);
}

// q is the negated quarter turn, so it is flipped first. Half way is then a turn of 45 degrees,
// whose quaternion holds sin 22.5 = 0.38268 and cos 22.5 = 0.92388.
TEST(QuatSlerp, HalfWayToAQuarterTurnIsAnEighthTurn) {
    Quat p{0, 0, 0, 1};
    Quat q{0, 0, -kHalfRoot2, -kHalfRoot2};
    Quat out;
    quat_slerp(p, q, 0.5, out);
    expect_quat_near(q, 0, 0, kHalfRoot2, kHalfRoot2, 0);
    expect_quat_near(out, 0, 0, 0.38268f, 0.92388f);
}

TEST(QuatSlerp, IdenticalQuaternions) {
    // Unit length: the linear branch, p for every t.
    const Quat p{0.5f, -0.5f, 0.5f, 0.5f};
    for (double t : {0.0, 0.3, 0.5, 1.0}) {
        Quat q = p;
        Quat out;
        quat_slerp(p, q, t, out);
        for (int i = 0; i < 4; ++i) EXPECT_FLOAT_EQ(out[i], p[i]) << "t " << t;
    }
    // Not of unit length: the dot product is far from 1, so the sine branch
    // runs and the result is not p.
    Quat half{0, 0, 0, 0.5f};
    Quat same = half;
    Quat out;
    quat_slerp(half, same, 0.3, out);
    expect_quat_near(out, 0, 0, 0, 0.6106f, 1e-4f);
}

// With p as input and output, each component of p has to be read before it is overwritten.
TEST(QuatSlerp, OutputMayBeTheFirstInput) {
    Quat p{0, 0, 0, 1};
    Quat q{0, 0, kHalfRoot2, kHalfRoot2};
    quat_slerp(p, q, 0.5, p);
    expect_quat_near(p, 0, 0, 0.38268f, 0.92388f);
}

TEST(MatCompose, IdentityOnEitherSideAndAHandComputedProduct) {
    const double rz[3][3] = {{0, -1, 0}, {1, 0, 0}, {0, 0, 1}};
    const double rx[3][3] = {{1, 0, 0}, {0, 0, -1}, {0, 1, 0}};
    const double id[3][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    const Mat34 a = rotation_matrix(rz, 1, 2, 3);
    const Mat34 b = rotation_matrix(rx, 10, 20, 30);
    const Mat34 identity = rotation_matrix(id);

    Mat34 out;
    mat_compose(a, identity, out);
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 4; ++c) EXPECT_EQ(out[r][c], a[r][c]);
    mat_compose(identity, a, out);
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 4; ++c) EXPECT_EQ(out[r][c], a[r][c]);

    // Apply b, then a: rotation rz * rx, translation rz * (10, 20, 30) + (1, 2, 3).
    mat_compose(a, b, out);
    // Rz takes (10, 20, 30) to (-20, 10, 30), and adding (1, 2, 3) gives (-19, 12, 33). Small
    // whole numbers keep the products exact, so EXPECT_EQ is enough.
    const float expected[3][4] = {{0, 0, 1, -19}, {1, 0, 0, 12}, {0, 1, 0, 33}};
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 4; ++c) EXPECT_EQ(out[r][c], expected[r][c]) << r << "," << c;
}

TEST(VecTransform, TransformAndInverseRotation) {
    const double rz[3][3] = {{0, -1, 0}, {1, 0, 0}, {0, 0, 1}};
    const Mat34 m = rotation_matrix(rz, 1, 2, 3);
    Vec3 out;
    // The rotation takes (1, 0, 5) to (0, 1, 5); the translation then gives (1, 3, 8).
    vec_transform(Vec3{1, 0, 5}, m, out);
    EXPECT_EQ(out[0], 1.0f);
    EXPECT_EQ(out[1], 3.0f);
    EXPECT_EQ(out[2], 8.0f);
    // The transpose undoes the rotation and ignores the translation.
    vec_rotate_inv(Vec3{0, 1, 5}, m, out);
    EXPECT_EQ(out[0], 1.0f);
    EXPECT_EQ(out[1], 0.0f);
    EXPECT_EQ(out[2], 5.0f);

    Vec3 c;
    // The cross product is right-handed: x cross y is +z, and swapped operands would flip the
    // sign.
    vec_cross(Vec3{1, 0, 0}, Vec3{0, 1, 0}, c);
    EXPECT_EQ(c[0], 0.0f);
    EXPECT_EQ(c[1], 0.0f);
    EXPECT_EQ(c[2], 1.0f);
    vec_cross(Vec3{0, 2, 0}, Vec3{0, 0, 3}, c);
    EXPECT_EQ(c[0], 6.0f);
    EXPECT_EQ(c[1], 0.0f);
    EXPECT_EQ(c[2], 0.0f);
}

}  // namespace
