#include "render/view_matrices.h"

#include <cmath>
#include <numbers>

namespace {

// Column-major 4x4 in double, composed as GL composes its matrix stack: each
// step multiplies on the right.
struct Mat4d {
    double m[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
};

Mat4d times(const Mat4d& a, const Mat4d& b) {
    Mat4d r;
    for (int col = 0; col < 4; ++col) {
        for (int row = 0; row < 4; ++row) {
            double s = 0;
            for (int k = 0; k < 4; ++k) s += a.m[k * 4 + row] * b.m[col * 4 + k];
            r.m[col * 4 + row] = s;
        }
    }
    return r;
}

Mat4d translated(const Mat4d& a, double x, double y, double z) {
    Mat4d t;
    t.m[12] = x;
    t.m[13] = y;
    t.m[14] = z;
    return times(a, t);
}

Mat4d scaled(const Mat4d& a, double s) {
    Mat4d t;
    t.m[0] = t.m[5] = t.m[10] = s;
    return times(a, t);
}

// A turn of `degrees` about one of the unit axes (0 x, 1 y, 2 z).
Mat4d rotated(const Mat4d& a, double degrees, int axis) {
    const double r = degrees * std::numbers::pi / 180.0;
    const double c = std::cos(r), s = std::sin(r);
    const int i = (axis + 1) % 3, j = (axis + 2) % 3;  // the plane the turn moves
    Mat4d t;
    t.m[i * 4 + i] = c;
    t.m[j * 4 + j] = c;
    t.m[i * 4 + j] = s;   // column i, row j
    t.m[j * 4 + i] = -s;  // column j, row i
    return times(a, t);
}

Mat4 to_float(const Mat4d& a) {
    Mat4 out;
    for (int i = 0; i < 16; ++i) out[std::size_t(i)] = static_cast<float>(a.m[i]);
    return out;
}

}  // namespace

Mat4 projection_matrix(double aspect) {
    // gluPerspective's matrix.
    const double half = kFieldOfView / 2.0 * std::numbers::pi / 180.0;
    const double cot = std::cos(half) / std::sin(half);
    Mat4d p;
    p.m[0] = cot / aspect;
    p.m[5] = cot;
    p.m[10] = -(kFarPlane + kNearPlane) / (kFarPlane - kNearPlane);
    p.m[11] = -1.0;
    p.m[14] = -2.0 * kNearPlane * kFarPlane / (kFarPlane - kNearPlane);
    p.m[15] = 0.0;
    return to_float(p);
}

Mat4 model_view_matrix(const ViewCamera& v, const Vec3& origin, const Vec3& angles) {
    Mat4d m = translated(Mat4d{}, v.pan_x, v.pan_y, v.zoom_z);
    m = rotated(m, v.turn_y, 1);
    m = rotated(m, v.turn_x, 0);
    m = scaled(m, kModelScale);
    m = translated(m, origin[0], origin[1], origin[2]);
    m = rotated(m, angles[1], 2);
    m = rotated(m, angles[0], 1);
    m = rotated(m, angles[2], 0);
    return to_float(m);
}
