/*
 * Holds the affine and quaternion arithmetic of the import, with points as columns and an implied
 * last row of (0, 0, 0, 1). Triples turn into matrices to be chained and inverted, and matrices
 * turn back into triples or into Euler angles. Quaternions are normalised on the way in or out,
 * with fixed fallbacks for input that has no direction.
 */
#include "tools/import/import_math.h"

#include <cmath>

namespace gltf_import {

Xform compose(const Xform& a, const Xform& b) {
    Xform o;
    for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 4; ++c) {
            // The implied last row of `b` adds a's translation to column 3 alone: a shift of 2
            // followed by a shift of 5 gives 1 * 2 + 5 = 7.
            o.m[r][c] = a.m[r][0] * b.m[0][c] + a.m[r][1] * b.m[1][c] + a.m[r][2] * b.m[2][c] + (c == 3 ? a.m[r][3] : 0);
        }
    }
    return o;
}

// Covers the 3x3 part only. A negative result means the map mirrors, which decompose and
// apply_normal both test.
double determinant(const Xform& a) {
    const auto& m = a.m;
    return m[0][0] * (m[1][1] * m[2][2] - m[1][2] * m[2][1]) - m[0][1] * (m[1][0] * m[2][2] - m[1][2] * m[2][0]) +
           m[0][2] * (m[1][0] * m[2][1] - m[1][1] * m[2][0]);
}

// Divides the transposed cofactors by the determinant, which must not be zero. The translation
// comes last because it needs the finished 3x3: scaling by 2 and moving by 6 inverts to 0.5 and
// -(0.5 * 6) = -3.
Xform inverse(const Xform& a) {
    const auto& m = a.m;
    const double det = determinant(a);
    Xform o;
    o.m[0][0] = (m[1][1] * m[2][2] - m[1][2] * m[2][1]) / det;
    o.m[0][1] = (m[0][2] * m[2][1] - m[0][1] * m[2][2]) / det;
    o.m[0][2] = (m[0][1] * m[1][2] - m[0][2] * m[1][1]) / det;
    o.m[1][0] = (m[1][2] * m[2][0] - m[1][0] * m[2][2]) / det;
    o.m[1][1] = (m[0][0] * m[2][2] - m[0][2] * m[2][0]) / det;
    o.m[1][2] = (m[0][2] * m[1][0] - m[0][0] * m[1][2]) / det;
    o.m[2][0] = (m[1][0] * m[2][1] - m[1][1] * m[2][0]) / det;
    o.m[2][1] = (m[0][1] * m[2][0] - m[0][0] * m[2][1]) / det;
    o.m[2][2] = (m[0][0] * m[1][1] - m[0][1] * m[1][0]) / det;
    for (int r = 0; r < 3; ++r) o.m[r][3] = -(o.m[r][0] * m[0][3] + o.m[r][1] * m[1][3] + o.m[r][2] * m[2][3]);
    return o;
}

std::array<double, 4> quat_normalized(const std::array<double, 4>& q) {
    const double len = std::sqrt(q[0] * q[0] + q[1] * q[1] + q[2] * q[2] + q[3] * q[3]);
    // Written as !(len > 0) so that NaN is caught along with zero; the result is then the identity
    // rotation.
    if (!(len > 0) || !std::isfinite(len)) return {0, 0, 0, 1};
    return {q[0] / len, q[1] / len, q[2] / len, q[3] / len};
}

// Scale acts first, then rotation, then translation, so each scale multiplies a column. A quarter
// turn about z with an x scale of 2 gives m[1][0] = 2: the x axis lands on y at twice its length.
Xform trs_matrix(const Trs& x) {
    const auto q = quat_normalized(x.r);
    const double X = q[0], Y = q[1], Z = q[2], W = q[3];
    const double rot[3][3] = {{1 - 2 * (Y * Y + Z * Z), 2 * (X * Y - W * Z), 2 * (X * Z + W * Y)},
                              {2 * (X * Y + W * Z), 1 - 2 * (X * X + Z * Z), 2 * (Y * Z - W * X)},
                              {2 * (X * Z - W * Y), 2 * (Y * Z + W * X), 1 - 2 * (X * X + Y * Y)}};
    Xform o;
    for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 3; ++c) o.m[r][c] = rot[r][c] * x.s[std::size_t(c)];
        o.m[r][3] = x.t[std::size_t(r)];
    }
    return o;
}

Xform from_column_major(const double* m16) {
    Xform o;
    for (int r = 0; r < 3; ++r) {
        // Element (r, c) sits at 4 * c + r, so the translation comes from entries 12 to 14;
        // entries 3, 7, 11 and 15 are not read.
        for (int c = 0; c < 4; ++c) o.m[r][c] = m16[4 * c + r];
    }
    return o;
}

namespace {

// The rotation of an orthonormal 3x3 as a unit quaternion (Shepperd's
// method: the largest diagonal term picks the stable formula).
std::array<double, 4> quat_from_rotation(const double m[3][3]) {
    const double tr = m[0][0] + m[1][1] + m[2][2];
    std::array<double, 4> q;
    // In each branch `s` is four times the component being solved for, which keeps the divisor
    // away from zero. The identity has trace 3, so s = 4 and w = 1. A half turn about x has trace
    // -1 and takes the next branch, with s = 4 and x = 1.
    if (tr > 0) {
        const double s = std::sqrt(tr + 1.0) * 2;
        q = {(m[2][1] - m[1][2]) / s, (m[0][2] - m[2][0]) / s, (m[1][0] - m[0][1]) / s, 0.25 * s};
    } else if (m[0][0] > m[1][1] && m[0][0] > m[2][2]) {
        const double s = std::sqrt(1.0 + m[0][0] - m[1][1] - m[2][2]) * 2;
        q = {0.25 * s, (m[0][1] + m[1][0]) / s, (m[0][2] + m[2][0]) / s, (m[2][1] - m[1][2]) / s};
    } else if (m[1][1] > m[2][2]) {
        const double s = std::sqrt(1.0 + m[1][1] - m[0][0] - m[2][2]) * 2;
        q = {(m[0][1] + m[1][0]) / s, 0.25 * s, (m[1][2] + m[2][1]) / s, (m[0][2] - m[2][0]) / s};
    } else {
        const double s = std::sqrt(1.0 + m[2][2] - m[0][0] - m[1][1]) * 2;
        q = {(m[0][2] + m[2][0]) / s, (m[1][2] + m[2][1]) / s, 0.25 * s, (m[1][0] - m[0][1]) / s};
    }
    return quat_normalized(q);
}

}  // namespace

// The length of each column is that axis's scale, and the columns divided by their lengths form
// the rotation. Shear has no place in the result.
Trs decompose(const Xform& a) {
    Trs x;
    for (int r = 0; r < 3; ++r) x.t[std::size_t(r)] = a.m[r][3];
    double rot[3][3];
    for (int c = 0; c < 3; ++c) {
        double len = std::sqrt(a.m[0][c] * a.m[0][c] + a.m[1][c] * a.m[1][c] + a.m[2][c] * a.m[2][c]);
        // A mirrored map has no quaternion, so the flip moves into the x scale whichever axis
        // carried it. A scale of (1, -1, 1) comes back as (-1, 1, 1) with a half turn about z.
        if (c == 0 && determinant(a) < 0) len = -len;
        x.s[std::size_t(c)] = len;
        // A column flattened to zero has no direction; the unit axis stands in to avoid a division
        // by zero.
        for (int r = 0; r < 3; ++r) rot[r][c] = len != 0 ? a.m[r][c] / len : (r == c ? 1.0 : 0.0);
    }
    x.r = quat_from_rotation(rot);
    return x;
}

std::array<double, 3> apply_point(const Xform& a, const std::array<double, 3>& p) {
    std::array<double, 3> o;
    for (int r = 0; r < 3; ++r) o[std::size_t(r)] = a.m[r][0] * p[0] + a.m[r][1] * p[1] + a.m[r][2] * p[2] + a.m[r][3];
    return o;
}

// Leaves out the translation, since a direction has no position.
std::array<double, 3> apply_dir(const Xform& a, const std::array<double, 3>& d) {
    std::array<double, 3> o;
    for (int r = 0; r < 3; ++r) o[std::size_t(r)] = a.m[r][0] * d[0] + a.m[r][1] * d[1] + a.m[r][2] * d[2];
    return o;
}

std::array<double, 3> apply_normal(const Xform& a, const std::array<double, 3>& n) {
    // The inverse transpose is the cofactor matrix over the determinant;
    // the determinant's size does not matter once normalised, its sign does.
    const auto& m = a.m;
    const double c[3][3] = {{m[1][1] * m[2][2] - m[1][2] * m[2][1], m[1][2] * m[2][0] - m[1][0] * m[2][2],
                             m[1][0] * m[2][1] - m[1][1] * m[2][0]},
                            {m[0][2] * m[2][1] - m[0][1] * m[2][2], m[0][0] * m[2][2] - m[0][2] * m[2][0],
                             m[0][1] * m[2][0] - m[0][0] * m[2][1]},
                            {m[0][1] * m[1][2] - m[0][2] * m[1][1], m[0][2] * m[1][0] - m[0][0] * m[1][2],
                             m[0][0] * m[1][1] - m[0][1] * m[1][0]}};
    const double sign = determinant(a) < 0 ? -1 : 1;
    std::array<double, 3> o;
    // Under a scale of (2, 1, 1) the cofactors are 1, 2, 2, so a normal along (1, 1, 0) turns to
    // (1, 2, 0), away from the stretched axis. Without the sign, a mirrored map would turn normals
    // to the opposite side.
    for (int r = 0; r < 3; ++r) o[std::size_t(r)] = sign * (c[r][0] * n[0] + c[r][1] * n[1] + c[r][2] * n[2]);
    return normalized(o);
}

std::array<double, 3> normalized(const std::array<double, 3>& v) {
    const double len = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
    // A zero or non-finite vector becomes +z, so callers get a unit vector even then.
    if (!(len > 0) || !std::isfinite(len)) return {0, 0, 1};
    return {v[0] / len, v[1] / len, v[2] / len};
}

std::array<double, 4> quat_slerp_short(std::array<double, 4> a, std::array<double, 4> b, double t) {
    double d = a[0] * b[0] + a[1] * b[1] + a[2] * b[2] + a[3] * b[3];
    // A quaternion and its negative are the same rotation; flipping one end makes the blend take
    // the shorter arc.
    if (d < 0) {
        for (double& c : b) c = -c;
        d = -d;
    }
    double wa = 1 - t, wb = t;
    // Close to d = 1 the sine in the divisor nears zero, so the plain linear weights stay. For
    // rotations a quarter turn apart, d = 0.707 and both weights at t = 0.5 are 0.383 / 0.707 =
    // 0.541.
    if (d < 1 - 1e-12) {
        const double w = std::acos(d);
        wa = std::sin((1 - t) * w) / std::sin(w);
        wb = std::sin(t * w) / std::sin(w);
    }
    return quat_normalized({wa * a[0] + wb * b[0], wa * a[1] + wb * b[1], wa * a[2] + wb * b[2], wa * a[3] + wb * b[3]});
}

namespace {

constexpr double kPi = 3.14159265358979323846;

// The angles whose rotation is R = Rz(angle 2) Ry(angle 1) Rx(angle 0).
std::array<double, 3> principal_angles(const Xform& a) {
    const auto& m = a.m;
    const double sp = -m[2][0];
    // The root is never negative, so angle 1 lies within a quarter turn of zero; the other
    // equivalent set is left to euler_angles.
    const double cp = std::sqrt(m[0][0] * m[0][0] + m[1][0] * m[1][0]);
    if (cp > 1e-9) {
        return {std::atan2(m[2][1], m[2][2]), std::atan2(sp, cp), std::atan2(m[1][0], m[0][0])};
    }
    // Pitch at a quarter turn: roll and yaw turn about the same axis; all of it goes to yaw.
    return {0.0, sp > 0 ? kPi / 2 : -kPi / 2, std::atan2(-m[0][1], m[1][1])};
}

// Adds the whole turns that bring `angle` closest to `near`: -3.1 near 3.1 becomes about 3.18, a
// small step instead of a jump of 6.2.
double nearest_turn(double angle, double near) {
    return angle + 2 * kPi * std::round((near - angle) / (2 * kPi));
}

}  // namespace

std::array<double, 3> euler_angles(const Xform& a) { return principal_angles(a); }

std::array<double, 3> euler_angles(const Xform& a, const std::array<double, 3>& near) {
    const auto p = principal_angles(a);
    // (r, p, y) and (r + pi, pi - p, y + pi) give the same rotation.
    const std::array<std::array<double, 3>, 2> sets = {p, std::array<double, 3>{p[0] + kPi, kPi - p[1], p[2] + kPi}};
    std::array<double, 3> best{};
    double best_distance = INFINITY;
    // Picks the set with the smaller squared distance, the first on a tie. For no rotation near
    // (3, 3, 3), the zero set scores 27 and (pi, pi, pi) about 0.06, so the second wins.
    for (const auto& s : sets) {
        std::array<double, 3> c;
        double distance = 0;
        for (std::size_t i = 0; i < 3; ++i) {
            c[i] = nearest_turn(s[i], near[i]);
            distance += (c[i] - near[i]) * (c[i] - near[i]);
        }
        if (distance < best_distance) best_distance = distance, best = c;
    }
    return best;
}

// Reorders rows only, so the translation moves along with them: (1, 2, 3) becomes (3, 1, 2).
Xform to_model_axes(const Xform& a) {
    Xform o;
    for (int c = 0; c < 4; ++c) {
        o.m[0][c] = a.m[2][c];
        o.m[1][c] = a.m[0][c];
        o.m[2][c] = a.m[1][c];
    }
    return o;
}

}  // namespace gltf_import
