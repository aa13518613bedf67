// The animation clock: a monotonic millisecond tick read as an unsigned 32-bit
// number. Elapsed time comes from the unsigned difference of two ticks, so it
// keeps millisecond resolution however long the machine has been up and stays
// small and positive across the 32-bit wrap.
#pragma once

#include <cstdint>

// Milliseconds of a monotonic clock, truncated to 32 bits.
std::uint32_t tick_ms();

// Seconds from `prev_tick` to `now_tick`. With `prev_tick` 0 (before the
// first frame) this is the whole tick count, which advance() limits to 0.1 s.
float elapsed_seconds(std::uint32_t prev_tick, std::uint32_t now_tick);
