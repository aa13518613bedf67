#!/usr/bin/env bash
# Soak test of the viewer, run on request (not part of the test command):
# penwick on the sample under a private Xvfb for several minutes while keys
# and mouse drags are sent with xdotool. Frames are counted from outside, by
# an LD_PRELOAD shim that counts buffer swaps (tools/soak/swap_counter.cpp);
# memory is the viewer's resident set from /proc. It reports frames drawn
# and the resident set at the start and the end, and fails when the
# resident set grew by more than the allowance or the viewer did not end
# with status 0 on Escape.
#   scripts/soak.sh [SECONDS]   (default 300)
# PENWICK_SOAK_ALLOWANCE_KB (default 2048) is the growth allowed.
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/deps.sh
penwick_install_deps

seconds=${1:-300}
allowance=${PENWICK_SOAK_ALLOWANCE_KB:-2048}
build=build/release
jobs=$(nproc)
[ "$jobs" -gt 8 ] && jobs=8
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DPENWICK_TESTS=OFF -DPENWICK_BENCH=OFF >/dev/null
cmake --build "$build" -j "$jobs" --target penwick penwick_swap_counter sample >/dev/null 2>&1 ||
    { echo "the build failed: cmake --build $build"; exit 1; }
sample="$PWD/$build/sample/tinker.mdl"
shim="$PWD/$build/tools/libpenwick_swap_counter.so"

. scripts/xvfb.sh
work=$(mktemp -d "${TMPDIR:-/tmp}/penwick-soak.XXXXXX")
viewer_pid=""
cleanup() {
    [ -n "$viewer_pid" ] && kill "$viewer_pid" 2>/dev/null
    stop_private_xvfb
    rm -rf "$work"
}
trap cleanup EXIT
start_private_xvfb "$work"

counts="$work/swaps"
PENWICK_SWAP_COUNT_FILE="$counts" LD_PRELOAD="$shim" "$build/shell/penwick" "$sample" >"$work/stdout" 2>&1 &
viewer_pid=$!

main=""
for _ in $(seq 300); do
    main=$(xdotool search --name '^Penwick v' 2>/dev/null | head -n1 || true)
    [ -n "$main" ] && break
    kill -0 "$viewer_pid" 2>/dev/null || { cat "$work/stdout"; echo "the viewer exited before showing a window"; exit 1; }
    sleep 0.1
done
[ -n "$main" ] || { echo "no viewer window"; exit 1; }
xdotool windowmove "$main" 20 20

# Frames of the busiest window (the main one; the information window swaps
# about as often), and the resident set in kB.
frames() { [ -s "$counts" ] && sort -k2 -n "$counts" | tail -n1 | cut -d' ' -f2 || echo 0; }
rss_kb() { awk '/^VmRSS:/ { print $2 }' "/proc/$viewer_pid/status"; }

# One round of input: every key the viewer has but Escape, and a drag with
# each button (pan, rotate, zoom) there and back. h prints the key list.
round() {
    for k in n n p b b b s s z x x z h; do
        xdotool key --window "$main" "$k" 2>/dev/null
        sleep 0.05
    done
    for button in 1 3 2; do
        xdotool mousemove 200 200 mousedown "$button" mousemove 320 260 mousemove 200 200 mouseup "$button" 2>/dev/null
        sleep 0.05
    done
}

# The start is measured after a warm-up of rounds, once loading, the first
# frames and the buffers they touch have settled.
warmup_end=$((SECONDS + 20))
while [ "$SECONDS" -lt "$warmup_end" ]; do round; done
start_time=$SECONDS
start_frames=$(frames)
start_rss=$(rss_kb)
echo "start: frames $start_frames, resident $start_rss kB"

end_time=$((start_time + seconds))
next_report=$((start_time + 60))
while [ "$SECONDS" -lt "$end_time" ]; do
    round
    kill -0 "$viewer_pid" 2>/dev/null || { cat "$work/stdout"; echo "the viewer died during the soak"; exit 1; }
    if [ "$SECONDS" -ge "$next_report" ]; then
        echo "$((SECONDS - start_time)) s: frames $(frames), resident $(rss_kb) kB"
        next_report=$((next_report + 60))
    fi
done
end_frames=$(frames)
end_rss=$(rss_kb)
elapsed=$((SECONDS - start_time))
echo "end: frames $end_frames, resident $end_rss kB"

kill -0 "$viewer_pid" 2>/dev/null || { cat "$work/stdout"; echo "the viewer died during the soak"; exit 1; }
# The viewer ends on the key press; sending the release may then fail.
xdotool key --window "$main" Escape 2>/dev/null || true
status=0
wait "$viewer_pid" || status=$?
viewer_pid=""
drawn=$((end_frames - start_frames))
growth=$((end_rss - start_rss))
echo "soak: $elapsed s, $drawn frames drawn ($((drawn / (elapsed > 0 ? elapsed : 1))) per second)," \
    "resident $start_rss kB at the start and $end_rss kB at the end ($growth kB), exit status $status"
[ "$status" -eq 0 ] || { echo "FAIL: Escape did not end the viewer with status 0"; exit 1; }
[ "$drawn" -gt 0 ] || { echo "FAIL: no frames drawn"; exit 1; }
[ "$growth" -le "$allowance" ] || { echo "FAIL: the resident set grew by $growth kB (allowed $allowance)"; exit 1; }
echo "PASS"
