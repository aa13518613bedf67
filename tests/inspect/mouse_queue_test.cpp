// Mouse events reach ImGui so that each button change has a frame of its own
// at the pointer position it happened at, and movements in between are seen.
#include <gtest/gtest.h>

#include "inspect/mouse_queue.h"

namespace {

using inspect::MouseEvent;

MouseEvent press(int x, int y) { return {true, 0, 0, x, y}; }
MouseEvent release(int x, int y) { return {true, 0, 1, x, y}; }
MouseEvent move(int x, int y) { return {false, 0, 0, x, y}; }

// What each frame hands over, as text: "p" press, "r" release, "m" move, with x.
std::vector<std::string> frames_of(std::vector<MouseEvent> events) {
    inspect::MouseQueue q(events.begin(), events.end());
    std::vector<std::string> frames;
    while (!q.empty()) {
        std::string f;
        for (const MouseEvent& e : inspect::take_frame_events(q)) {
            f.append(e.is_button ? (e.state == 0 ? "p" : "r") : "m").append(std::to_string(e.x)).append(" ");
        }
        frames.push_back(f);
    }
    return frames;
}

TEST(MouseQueue, ButtonChangesGetAFrameEachAndADragItsMovement) {
    const struct {
        const char* what;
        std::vector<MouseEvent> events;
        std::vector<std::string> frames;
    } cases[] = {
        // A quick click: the release would otherwise undo the press unseen.
        {"click", {move(10, 5), press(10, 5), release(10, 5)}, {"m10 ", "p10 ", "r10 "}},
        // A slider drag between two frames: pressed where it started, moved,
        // released where it ended.
        {"drag", {press(10, 5), move(60, 5), move(90, 5), release(90, 5)}, {"p10 ", "m60 m90 ", "r90 "}},
        {"two clicks", {press(1, 0), release(1, 0), press(2, 0), release(2, 0)}, {"p1 ", "r1 ", "p2 ", "r2 "}},
        {"moves only", {move(1, 0), move(2, 0)}, {"m1 m2 "}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(frames_of(c.events), c.frames) << c.what;
    }
    inspect::MouseQueue empty;
    EXPECT_TRUE(inspect::take_frame_events(empty).empty());
}

}  // namespace
