// The clock of the interleaved benchmarks: this thread's CPU time, so load
// from other processes shifts the timed loops alike and their ratio holds.
#pragma once

#include <ctime>

inline double thread_seconds() {
    timespec t;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) + 1e-9 * double(t.tv_nsec);
}
