// The inspector's 3-D view: the model drawn with the viewer's frame code
// (projection, view transform, depth state, draw) into a rectangle of the
// window or of an offscreen picture, with the skeleton and wireframe
// overlays; and shots of it through penwick-shot's offscreen path.
#pragma once

#include <string>

#include "inspect/script.h"
#include "inspect/settings.h"
#include "render/draw_context.h"
#include "render/view.h"
#include "tools/capture/offscreen_gl.h"

namespace inspect {

// The offscreen context of the last shot, kept for the next shot of the same
// size: saving pictures from the window does not make a context each time.
struct ShotContext {
    capture::OffscreenContext context;
    int width = 0, height = 0;
};

// Draws the model as it stands (no time passes) into the rectangle at x, y
// (from the bottom left) of width x height pixels of the current context:
// the viewer's projection with the rectangle's own aspect, cleared to the
// background colour, then the view, the frame's depth state, draw and the
// overlays that are on. Blends stay as they were set.
void draw_scene(ModelInstance& m, DrawContext& dc, const Settings& s, const ViewCamera& camera, int x, int y, int width,
                int height);

// Renders the 3-D view alone at shot.width x shot.height into an offscreen
// context that shares the current (window) context's textures, writes it as
// PNG and makes the window's context current again. The context is
// `last_shot`'s when its size fits, else made anew and kept there. False
// with a reason when there is no context or the file cannot be written.
bool write_shot(ModelInstance& m, DrawContext& dc, const Settings& s, const ViewCamera& camera, const ShotRequest& shot,
                ShotContext& last_shot, std::string& error);

}  // namespace inspect
