// Mouse events held back for Dear ImGui 1.86, which reads the pointer and the
// buttons as state once a frame: a press, a movement and a release that all
// arrive between two frames would look like a click where the pointer ended,
// and a drag of a slider would be lost. Events wait here and are handed over
// so that every button change gets a frame of its own, with the pointer where
// it was when the button changed.
#pragma once

#include <deque>
#include <vector>

namespace inspect {

struct MouseEvent {
    bool is_button = false;  // a press or release; otherwise a movement
    int button = 0, state = 0;
    int x = 0, y = 0;
};

using MouseQueue = std::deque<MouseEvent>;

// The events to hand over before this frame: a button event alone when one is
// next; otherwise the movements up to the next button event.
std::vector<MouseEvent> take_frame_events(MouseQueue& queue);

}  // namespace inspect
