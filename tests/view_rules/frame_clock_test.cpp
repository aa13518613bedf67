// The frame clock: elapsed seconds from unsigned 32-bit millisecond ticks.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "view_rules/frame_clock.h"

namespace {

TEST(FrameClock, ElapsedTimeFromTickDifferences) {
    struct Case {
        std::uint32_t prev, now;
        float seconds;
    };
    const Case cases[] = {
        {1000u, 1050u, 0.05f},
        {0xFFFFFFF0u, 0x10u, 0.032f},          // across the 32-bit wrap
        {0xFFFFFFFFu, 0u, 0.001f},             // the wrap itself
        {604800000u, 604800016u, 0.016f},      // a week of uptime keeps millisecond steps
        {4000000000u, 4000000001u, 0.001f},    // near the end of the counter
        {777u, 777u, 0.0f},
    };
    for (const Case& c : cases) {
        EXPECT_FLOAT_EQ(elapsed_seconds(c.prev, c.now), c.seconds) << c.prev << " -> " << c.now;
    }
}

TEST(FrameClock, FirstFrameSeesTheWholeTickCount) {
    EXPECT_FLOAT_EQ(elapsed_seconds(0, 123456u), 123.456f);
}

// The ticks move as the steady clock does around them, however long the
// sleep takes on a loaded machine.
TEST(FrameClock, TicksFollowRealTime) {
    const auto before = std::chrono::steady_clock::now();
    const std::uint32_t a = tick_ms();
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    const std::uint32_t b = tick_ms();
    const auto after = std::chrono::steady_clock::now();
    const float dt = elapsed_seconds(a, b);
    const float around = std::chrono::duration<float>(after - before).count();
    EXPECT_GE(dt, 0.029f);
    EXPECT_LE(dt, around + 0.002f);  // each tick is whole milliseconds
}

}  // namespace
