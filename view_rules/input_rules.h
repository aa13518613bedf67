// The viewer's input rules as plain functions over the view and the model's
// settings, so they run without a window. A program's window callbacks wrap
// them and do the window-system side (redraw requests, showing and hiding,
// exit).
#pragma once

#include <cstdint>

#include "pose/model_instance.h"
#include "view_rules/view_state.h"

// What a key leaves for the window system to do, besides the redraw that
// every key but Escape requests.
enum KeyEffect {
    KEY_EFFECT_NONE,
    KEY_EFFECT_QUIT,         // Escape
    KEY_EFFECT_HELP,         // print the key list
    KEY_EFFECT_TOGGLE_INFO,  // hide or show the information window
};

// Applies a key's change to the view and the model (sequence, body, zoom).
KeyEffect apply_key(unsigned char key, int x, ViewState& v, ModelInstance& m, std::int32_t& body_counter);

// One zoom step: `direction` +1 as the x key (closer), -1 as the z key. As
// the keys do, it takes `x` as the pointer's last horizontal position.
void zoom_step(ViewState& v, int direction, int x);

// Button press or release; true when a redraw is due (a handled press).
bool apply_button(ViewState& v, int button, int state, int x, int y);

// Pointer movement with a button held; true when a redraw is due (a drag is on).
bool apply_motion(ViewState& v, int x, int y);

// One correction of a view angle by a full turn, not a full reduction:
// 635 becomes 275, 1235 becomes 875; exactly +-360 stay.
float wrap_turn_once(float angle);
