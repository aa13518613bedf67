// From the model's space to glTF's. Models face +x with +z up; glTF faces +z
// with +y up. The rotation A that turns one into the other sends +x to +z,
// +y to +x and +z to +y, and it is baked into the exported data (the root
// bones and the mesh data) rather than into a node of its own, so that a
// reader that looks at the mesh data alone sees the model upright.
#pragma once

#include <cmath>

namespace gltf_export {

// A as a unit quaternion (x, y, z, w).
inline constexpr double kAxisRotation[4] = {-0.5, -0.5, -0.5, 0.5};

// A · p. A only permutes the axes, so a point turns without rounding.
inline void axis_point(const double p[3], double out[3]) {
    out[0] = p[1];
    out[1] = p[2];
    out[2] = p[0];
}

// A ⊗ q (q applies first), normalized.
inline void axis_rotation(const double q[4], double out[4]) {
    const double ax = kAxisRotation[0], ay = kAxisRotation[1], az = kAxisRotation[2], aw = kAxisRotation[3];
    const double x = aw * q[0] + ax * q[3] + ay * q[2] - az * q[1];
    const double y = aw * q[1] - ax * q[2] + ay * q[3] + az * q[0];
    const double z = aw * q[2] + ax * q[1] - ay * q[0] + az * q[3];
    const double w = aw * q[3] - ax * q[0] - ay * q[1] - az * q[2];
    const double len = std::sqrt(x * x + y * y + z * z + w * w);
    out[0] = x / len;
    out[1] = y / len;
    out[2] = z / len;
    out[3] = w / len;
}

}  // namespace gltf_export
