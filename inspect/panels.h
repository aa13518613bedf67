// The inspector's Dear ImGui panels, in one column at the window's left:
// sequences, transport, controllers, body, textures, view and info. Each
// widget changes the model through the functions of settings.h.
#pragma once

#include <string>

#include "inspect/inspector.h"
#include "render/view.h"

namespace inspect {

constexpr int kPanelWidth = 380;

struct PanelState {
    char png_path[512] = "penwick-inspect.png";
    std::string save_message;  // the outcome of the last "save PNG"
    bool save_asked = false;   // set by the button; the caller saves and clears it
};

// Builds this frame's panels for a window of the given height.
void build_panels(Inspector& in, ViewCamera& camera, PanelState& ui, int window_height);

}  // namespace inspect
