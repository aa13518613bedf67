// What a program showing a model keeps of its view between input events:
// the camera (render/view.h) and the pointer tracking of mouse drags.
#pragma once

#include <cstdint>

#include "render/view.h"

constexpr std::int32_t DRAG_NONE = 0;
constexpr std::int32_t DRAG_PAN = 1;
constexpr std::int32_t DRAG_ROTATE = 2;
constexpr std::int32_t DRAG_ZOOM = 3;

struct ViewState : ViewCamera {
    std::int32_t last_x = -1;
    std::int32_t last_y = -1;
    std::int32_t drag_mode = DRAG_NONE;  // DRAG_NONE, DRAG_PAN, DRAG_ROTATE or DRAG_ZOOM
};
