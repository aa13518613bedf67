/*
 * Reads the monotonic clock in wrapping milliseconds and converts the gap between two readings to
 * seconds.
 */
#include "view_rules/frame_clock.h"

#include <ctime>

std::uint32_t tick_ms() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    const std::uint64_t ms = static_cast<std::uint64_t>(ts.tv_sec) * 1000u +
                             static_cast<std::uint64_t>(ts.tv_nsec) / 1000000u;
    return static_cast<std::uint32_t>(ms);
}

float elapsed_seconds(std::uint32_t prev_tick, std::uint32_t now_tick) {
    // From 4294967290 to 10 this gives 16, so 0.016 s.
    const std::uint32_t ticks = now_tick - prev_tick;  // modulo 2^32
    return static_cast<float>(static_cast<double>(ticks) * 0.001);
}
