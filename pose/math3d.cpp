#include "pose/math3d.h"

void euler_to_quat(const Vec3& angles, Quat& q) {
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

void quat_to_matrix(const Quat& q, Mat34& m) {
    double x = q[0], y = q[1], z = q[2], w = q[3];
    m[0][0] = float(1.0 - 2.0 * y * y - 2.0 * z * z);
    m[1][0] = float(2.0 * (x * y + w * z));
    m[2][0] = float(2.0 * (x * z - w * y));
    m[0][1] = float(2.0 * (x * y - w * z));
    m[1][1] = float(1.0 - 2.0 * x * x - 2.0 * z * z);
    m[2][1] = float(2.0 * (y * z + w * x));
    m[0][2] = float(2.0 * (x * z + w * y));
    m[1][2] = float(2.0 * (y * z - w * x));
    m[2][2] = float(1.0 - 2.0 * x * x - 2.0 * y * y);
}

void quat_slerp(const Quat& p, Quat& q, double t, Quat& out) {
    double a = 0.0, b = 0.0;
    for (int i = 0; i < 4; ++i) {
        double d = double(p[i]) - q[i];
        double s = double(p[i]) + q[i];
        a += d * d;
        b += s * s;
    }
    // The caller sees q negated: blending relies on both ends sharing a hemisphere.
    if (a > b) {
        for (int i = 0; i < 4; ++i) q[i] = -q[i];
    }

    double cosom = 0.0;
    for (int i = 0; i < 4; ++i) cosom += double(p[i]) * q[i];

    double sclp, sclq;
    if (1.0 - cosom > 1e-8) {
        double omega = std::acos(cosom);
        double sinom = std::sin(omega);
        sclp = std::sin((1.0 - t) * omega) / sinom;
        sclq = std::sin(t * omega) / sinom;
    } else {
        // Nearly equal ends: the sine ratio would divide by almost zero.
        sclp = 1.0 - t;
        sclq = t;
    }

    // p may be the same object as out; read both ends before writing.
    double r[4];
    for (int i = 0; i < 4; ++i) r[i] = sclp * p[i] + sclq * q[i];
    for (int i = 0; i < 4; ++i) out[i] = float(r[i]);
}
