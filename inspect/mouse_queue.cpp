/*
 * Splits the queue into frames without reordering it: move, move, press, move takes three calls,
 * giving both moves, then the press, then the last move.
 */
#include "inspect/mouse_queue.h"

namespace inspect {

std::vector<MouseEvent> take_frame_events(MouseQueue& queue) {
    std::vector<MouseEvent> out;
    if (!queue.empty() && queue.front().is_button) {
        out.push_back(queue.front());
        queue.pop_front();
        return out;
    }
    while (!queue.empty() && !queue.front().is_button) {
        out.push_back(queue.front());
        queue.pop_front();
    }
    return out;
}

}  // namespace inspect
