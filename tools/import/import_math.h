// Double-precision transforms for reading glTF node hierarchies: affine maps
// as rows of (3x3, translation), translation-rotation-scale triples, and the
// turn from glTF's axes (+y up, +z forward) to the model's (+z up, +x forward).
#pragma once

#include <array>

namespace gltf_import {

struct Xform {
    double m[3][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}};
};

struct Trs {
    std::array<double, 3> t{0, 0, 0};
    std::array<double, 4> r{0, 0, 0, 1};  // x, y, z, w
    std::array<double, 3> s{1, 1, 1};
};

Xform compose(const Xform& a, const Xform& b);  // a after b
Xform inverse(const Xform& a);                  // general affine inverse
Xform trs_matrix(const Trs& x);
// A column-major 4x4 as glTF stores it; the last row is taken as (0, 0, 0, 1).
Xform from_column_major(const double* m16);
// Splits an affine map into translation, rotation and positive scale; a
// mirrored map keeps a negative x scale.
Trs decompose(const Xform& a);
double determinant(const Xform& a);

std::array<double, 3> apply_point(const Xform& a, const std::array<double, 3>& p);
std::array<double, 3> apply_dir(const Xform& a, const std::array<double, 3>& d);
// The inverse transpose of the 3x3 part applied to a direction: how a
// normal follows a map that may scale.
std::array<double, 3> apply_normal(const Xform& a, const std::array<double, 3>& n);
std::array<double, 3> normalized(const std::array<double, 3>& v);

// Quaternions in double, x, y, z, w.
std::array<double, 4> quat_normalized(const std::array<double, 4>& q);
std::array<double, 4> quat_slerp_short(std::array<double, 4> a, std::array<double, 4> b, double t);

// Euler angles (radians) that the pose engine turns back into the rotation
// of `a`'s 3x3 part: its conversion applies angle 0 about x, then 1 about
// y, then 2 about z. Of the two equivalent angle sets (and their whole
// turns) the one nearest `near` is chosen, so angles sampled frame after
// frame stay continuous.
std::array<double, 3> euler_angles(const Xform& a, const std::array<double, 3>& near);
std::array<double, 3> euler_angles(const Xform& a);

// The model's axes from glTF's: model (x, y, z) = glTF (z, x, y). A pure
// permutation, so it is exact in floating point.
inline std::array<double, 3> to_model_axes(const std::array<double, 3>& g) { return {g[2], g[0], g[1]}; }
Xform to_model_axes(const Xform& a);  // the glTF-space map seen from the model's axes, on the left only

}  // namespace gltf_import
