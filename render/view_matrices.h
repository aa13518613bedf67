// The projection and model-view matrices the frame code gives GL, computed
// without GL, for a renderer that has no GL 1.1 matrix stack (the browser
// viewer) and must still place every vertex where the desktop does.
#pragma once

#include <array>

#include "pose/math3d.h"
#include "render/view.h"

// The projection init_render_state sets: a perspective of kFieldOfView
// degrees, near and far planes at kNearPlane and kFarPlane.
constexpr double kFieldOfView = 50.0;
constexpr double kNearPlane = 0.1;
constexpr double kFarPlane = 10.0;
// apply_view_transform's scale from model units to view units.
constexpr float kModelScale = 0.01f;

// Column-major, as glLoadMatrixf and WebGL's uniformMatrix4fv take it.
using Mat4 = std::array<float, 16>;

// The projection matrix for a view of the given aspect (width / height).
Mat4 projection_matrix(double aspect);

// The model-view matrix while a model is drawn: the camera's
// apply_view_transform, then the instance's placement as draw applies it
// (translate by origin, turn by angles[1] about z, angles[0] about y,
// angles[2] about x).
Mat4 model_view_matrix(const ViewCamera& v, const Vec3& origin, const Vec3& angles);
