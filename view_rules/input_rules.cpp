#include "view_rules/input_rules.h"

namespace {

constexpr double kPanPerPixel = 0.002;
constexpr double kZoomStep = 0.05;  // per key press, and per pixel of a zoom drag

}  // namespace

float wrap_turn_once(float angle) {
    if (angle > 360.0f) return angle - 360.0f;
    if (angle < -360.0f) return angle + 360.0f;
    return angle;
}

void zoom_step(ViewState& v, int direction, int x) {
    v.zoom_z = static_cast<float>(v.zoom_z + (direction > 0 ? kZoomStep : -kZoomStep));
    v.last_x = x;
}

KeyEffect apply_key(unsigned char key, int x, ViewState& v, ModelInstance& m, std::int32_t& counter) {
    switch (key) {
    case 27:
        return KEY_EFFECT_QUIT;
    case 'b': {
        // body_total is 0 until the first draw and for a model without body
        // parts; there is then no body to step to.
        const std::int32_t total = m.body_total();
        if (total != 0) {
            counter = (counter + 1) % total;
            m.set_body(counter);
        }
        return KEY_EFFECT_NONE;
    }
    case 'h':
        return KEY_EFFECT_HELP;
    case 'n':
        m.select_sequence(m.current_sequence() + 1);
        return KEY_EFFECT_NONE;
    case 'p':
        m.select_sequence(m.current_sequence() - 1);
        return KEY_EFFECT_NONE;
    case 's':
        return KEY_EFFECT_TOGGLE_INFO;
    case 'x':
        zoom_step(v, +1, x);
        return KEY_EFFECT_NONE;
    case 'z':
        zoom_step(v, -1, x);
        return KEY_EFFECT_NONE;
    default:
        return KEY_EFFECT_NONE;
    }
}

bool apply_button(ViewState& v, int button, int state, int x, int y) {
    if (state != 0) {
        if (state == 1) v.drag_mode = DRAG_NONE;
        return false;
    }
    switch (button) {
    case 0: v.drag_mode = DRAG_PAN; break;
    case 1: v.drag_mode = DRAG_ZOOM; break;
    case 2: v.drag_mode = DRAG_ROTATE; break;
    default: return false;
    }
    v.last_y = y;
    v.last_x = x;
    // A zero movement: nothing changes, but the press is answered with a redraw.
    return apply_motion(v, x, y);
}

bool apply_motion(ViewState& v, int x, int y) {
    switch (v.drag_mode) {
    case DRAG_PAN: {
        const int dx = x - v.last_x;
        const int dy = y - v.last_y;
        v.last_x = x;
        v.last_y = y;
        v.pan_x = static_cast<float>(v.pan_x + kPanPerPixel * dx);
        // Window y grows downwards; the model follows the pointer.
        v.pan_y = static_cast<float>(v.pan_y - kPanPerPixel * dy);
        return true;
    }
    case DRAG_ROTATE:
        // One pixel is one degree.
        v.turn_y = wrap_turn_once(v.turn_y + static_cast<float>(x - v.last_x));
        v.turn_x = wrap_turn_once(v.turn_x + static_cast<float>(y - v.last_y));
        v.last_x = x;
        v.last_y = y;
        return true;
    case DRAG_ZOOM:
        // Only horizontal movement zooms; moving right brings the model closer.
        v.zoom_z = static_cast<float>(v.zoom_z + kZoomStep * (x - v.last_x));
        v.last_x = x;
        return true;
    default:
        return false;
    }
}
