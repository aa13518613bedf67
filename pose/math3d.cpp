/*
 * Expands a quaternion into the rotation part of a matrix, column by column, each column being the
 * image of one axis.
 */
#include "pose/math3d.h"

void quat_to_matrix(const Quat& q, Mat34& m) {
    double x = q[0], y = q[1], z = q[2], w = q[3];
    // Nothing here normalises q, so it must arrive with unit length: (0, 0, 2, 0) would give
    // m[0][0] = 1 - 8 = -7, not a rotation.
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
