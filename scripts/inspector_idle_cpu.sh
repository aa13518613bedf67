#!/usr/bin/env bash
# Measures penwick-inspect's CPU use on the sample under a private Xvfb:
# paused (space pressed once the window shows), and playing, each for
# SECONDS, from the process's user and system time in /proc/PID/stat.
#   scripts/inspector_idle_cpu.sh [BUILD_DIR] [SECONDS]
# BUILD_DIR (default build/release) needs penwick-inspect and penwick-sample.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build/release}
seconds=${2:-10}
. scripts/inspector_session.sh
start_inspector_session "$build" penwick-idle-cpu
ticks_per_second=$(getconf CLK_TCK)
cpu_ticks() { awk '{ print $14 + $15 }' "/proc/$inspect_pid/stat"; }
measure() {  # measure LABEL: CPU time over $seconds, as seconds and as a share of one core
    local before after
    before=$(cpu_ticks)
    sleep "$seconds"
    after=$(cpu_ticks)
    awk -v t=$((after - before)) -v hz="$ticks_per_second" -v s="$seconds" -v what="$1" \
        'BEGIN { printf "%s: %.2f s of CPU in %d s (%.0f %% of one core)\n", what, t / hz, s, 100 * t / hz / s }'
}
sleep 2  # the first frames and the font atlas
measure playing
xdotool mousemove --window "$win" 600 300 key --window "$win" space
sleep 2
measure paused
