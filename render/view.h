// The frame code every program shares: the viewer's start-up render state,
// the camera transform and one frame step of the model. The viewer, the
// tools and the tests all draw through these, so a picture made offscreen is
// the picture the viewer's main window shows.
#pragma once

#include "pose/model_instance.h"
#include "render/draw_context.h"

// The camera part of the view; the values are the viewer's initial view.
struct ViewCamera {
    float pan_x = 0.0f;
    float pan_y = -0.5f;
    float zoom_z = -2.0f;   // grows towards the viewer
    float turn_y = 235.0f;  // degrees about (0, 1, 0)
    float turn_x = -90.0f;  // degrees about (1, 0, 0); brings a z-up model upright
};

// The GL state the viewer sets once at start-up: 50 degree perspective from
// 0.1 to 10 with the given aspect (the viewer passes 1.0 whatever its window's
// shape), identity model-view, clear colour (0, 0, 0.5, 0) and texturing on.
void init_render_state(double aspect = 1.0);

// Translate by pan and zoom, turn about y then x, scale model units (0.01)
// to view units; multiplies onto the current model-view matrix.
void apply_view_transform(const ViewCamera& v);

// The depth and cull-face state of a frame: cull mode front (culling itself
// stays off), depth test on, less-or-equal, range 0 .. 10 (GL clamps the far
// value to 1), depth writes on.
void apply_frame_depth_state();

// One frame of the model without the clock: the depth state, both blend axes
// reset to the value 0, advance by `dt` seconds, draw into `dc`.
void draw_model_frame(ModelInstance& m, DrawContext& dc, float dt);
