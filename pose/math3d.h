// Vector, affine-matrix and quaternion kernel of the pose engine.
//
// Stored values are float32; sums and products are carried in double and
// rounded once when stored, so results do not depend on how the compiler
// schedules float arithmetic.
#pragma once

#include <cmath>

struct Vec3 {
    float v[3];
    float& operator[](int i) { return v[i]; }
    float operator[](int i) const { return v[i]; }
};

struct Quat {
    float q[4];  // x, y, z, w
    float& operator[](int i) { return q[i]; }
    float operator[](int i) const { return q[i]; }
};

// Three rows of four: the left 3x3 is the rotation, column 3 the translation.
struct Mat34 {
    float m[3][4];
    float* operator[](int r) { return m[r]; }
    const float* operator[](int r) const { return m[r]; }
};

// 1 when every component differs by at most 0.001 (a double bound: the float
// nearest 0.001 lies above it, so a float32 difference of 0.001 is not close).
// The float difference is exact in double. Written as "not within" so that a
// NaN component counts as far.
inline int vec_close(const Vec3& a, const Vec3& b) {
    for (int i = 0; i < 3; ++i) {
        if (!(std::fabs(double(a[i]) - double(b[i])) <= 0.001)) return 0;
    }
    return 1;
}

inline double vec_dot(const Vec3& a, const Vec3& b) {
    return double(a[0]) * b[0] + double(a[1]) * b[1] + double(a[2]) * b[2];
}

inline void vec_cross(const Vec3& a, const Vec3& b, Vec3& out) {
    out[0] = float(double(a[1]) * b[2] - double(a[2]) * b[1]);
    out[1] = float(double(a[2]) * b[0] - double(a[0]) * b[2]);
    out[2] = float(double(a[0]) * b[1] - double(a[1]) * b[0]);
}

// Normalises in place and returns the length; a zero vector is left as it is.
// The length is a result, so a float32, and the components are divided by
// that stored value: dividing by the unrounded root moves about half of all
// vectors by an ulp.
inline float vec_normalize(Vec3& v) {
    const float length = float(std::sqrt(double(v[0]) * v[0] + double(v[1]) * v[1] + double(v[2]) * v[2]));
    if (length == 0.0f) return 0.0f;
    for (int i = 0; i < 3; ++i) v[i] = float(v[i] / double(length));
    return length;
}

// out = a after b (apply b, then a).
inline void mat_compose(const Mat34& a, const Mat34& b, Mat34& out) {
    for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 3; ++c) {
            out[r][c] = float(double(a[r][0]) * b[0][c] + double(a[r][1]) * b[1][c] + double(a[r][2]) * b[2][c]);
        }
        out[r][3] = float(double(a[r][0]) * b[0][3] + double(a[r][1]) * b[1][3] + double(a[r][2]) * b[2][3] +
                          a[r][3]);
    }
}

// Rotation by the transpose of the 3x3 part; the translation is ignored.
inline void vec_rotate_inv(const Vec3& v, const Mat34& m, Vec3& out) {
    for (int i = 0; i < 3; ++i) {
        out[i] = float(double(m[0][i]) * v[0] + double(m[1][i]) * v[1] + double(m[2][i]) * v[2]);
    }
}

inline void vec_transform(const Vec3& v, const Mat34& m, Vec3& out) {
    for (int r = 0; r < 3; ++r) {
        out[r] = float(double(m[r][0]) * v[0] + double(m[r][1]) * v[1] + double(m[r][2]) * v[2] + m[r][3]);
    }
}

// Angles 0, 1, 2 turn about x, y and z, applied in that order. Inline with
// the slerp below: pose evaluation runs both for every bone and animation.
inline void euler_to_quat(const Vec3& angles, Quat& q) {
    double r = double(angles[0]) * 0.5;
    double p = double(angles[1]) * 0.5;
    double y = double(angles[2]) * 0.5;
    // Each sine sits next to its cosine so the compiler can pair them into one sincos.
    double sr = std::sin(r), cr = std::cos(r);
    double sp = std::sin(p), cp = std::cos(p);
    double sy = std::sin(y), cy = std::cos(y);
    q[0] = float(sr * cp * cy - cr * sp * sy);
    q[1] = float(cr * sp * cy + sr * cp * sy);
    q[2] = float(cr * cp * sy - sr * sp * cy);
    q[3] = float(cr * cp * cy + sr * sp * sy);
}

// Writes the 3x3 part only; column 3 keeps what it held.
void quat_to_matrix(const Quat& q, Mat34& m);

// Spherical interpolation from p to q. When q lies on the far side of p, q is
// negated in the caller's array, so both ends share a hemisphere.
inline void quat_slerp(const Quat& p, Quat& q, double t, Quat& out) {
    // Written out rather than looped: the three sums are independent chains
    // the processor can run side by side, summed in index order all the same.
    const double p0 = p[0], p1 = p[1], p2 = p[2], p3 = p[3];
    double q0 = q[0], q1 = q[1], q2 = q[2], q3 = q[3];
    const double a = (p0 - q0) * (p0 - q0) + (p1 - q1) * (p1 - q1) + (p2 - q2) * (p2 - q2) + (p3 - q3) * (p3 - q3);
    const double b = (p0 + q0) * (p0 + q0) + (p1 + q1) * (p1 + q1) + (p2 + q2) * (p2 + q2) + (p3 + q3) * (p3 + q3);
    // The caller sees q negated: blending relies on both ends sharing a hemisphere.
    if (a > b) {
        for (int i = 0; i < 4; ++i) q[i] = -q[i];
        q0 = -q0, q1 = -q1, q2 = -q2, q3 = -q3;
    }

    const double cosom = p0 * q0 + p1 * q1 + p2 * q2 + p3 * q3;
    double sclp, sclq;
    if (1.0 - cosom > 1e-8) {
        const double omega = std::acos(cosom);
        const double sinom = std::sin(omega);
        sclp = std::sin((1.0 - t) * omega) / sinom;
        sclq = std::sin(t * omega) / sinom;
    } else {
        // Nearly equal ends: the sine ratio would divide by almost zero.
        sclp = 1.0 - t;
        sclq = t;
    }

    // p may be the same object as out: every input is already read.
    out[0] = float(sclp * p0 + sclq * q0);
    out[1] = float(sclp * p1 + sclq * q1);
    out[2] = float(sclp * p2 + sclq * q2);
    out[3] = float(sclp * p3 + sclq * q3);
}
