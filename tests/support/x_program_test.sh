# Sourced by the end-to-end tests of the programs with windows (the viewer,
# the inspector): a work folder and a private Xvfb, both gone at exit; the
# program under test run with the swap counter (tools/soak) preloaded, so
# that waits are bounded by the frames it draws and not by seconds (a slow
# machine only takes longer); failures counted.
#   x_test_begin PREFIX        sets $work, the EXIT trap and DISPLAY
#   x_test_start SWAP_COUNTER PROGRAM ARG...
#                              runs it in the background ($program_pid), its
#                              output in $work/stdout and $work/stderr
#   x_test_window TITLE_REGEX  waits for the program's window, sets $window
#   fail MESSAGE               counts a failure and goes on
#   give_up MESSAGE            ends at once, showing the program's output
#   swaps                      the program's buffer swaps so far (counted by 64)
#   eventually COMMAND ARG...  retries COMMAND until it succeeds; false once
#                              the program has ended, or has swapped $patience
#                              more times and $patience_seconds have passed, or
#                              (for a program that rests when idle and so
#                              stops swapping) $patience_cap_seconds have passed
#   x_test_end NAME            the verdict, and the work folder removed on success
. "$(dirname "${BASH_SOURCE[0]}")/../../scripts/xvfb.sh"

patience=600
patience_seconds=0
patience_cap_seconds=0  # none
program_pid=""
failures=0

x_test_cleanup() {
    [ -n "$program_pid" ] && kill "$program_pid" 2>/dev/null
    stop_private_xvfb
}

x_test_begin() {
    work=$(mktemp -d "${TMPDIR:-/tmp}/$1.XXXXXX")
    trap x_test_cleanup EXIT
    start_private_xvfb "$work" || exit 1
}

# The sanitizers' runtime would refuse a preloaded library ahead of it; the
# counter calls nothing it instruments.
x_test_start() {
    local counter=$1
    shift
    PENWICK_SWAP_COUNT_FILE="$work/swaps" LD_PRELOAD="$counter:$(gl_driver_preload)" \
        ASAN_OPTIONS="${ASAN_OPTIONS:-}:verify_asan_link_order=0" "$@" >"$work/stdout" 2>"$work/stderr" &
    program_pid=$!
}

# Polled rather than `xdotool search --sync`, which waits forever when the
# program dies before mapping its window. While the program runs, the wait
# has no limit of its own: a loaded machine may take long to start it.
x_test_window() {
    window=""
    until [ -n "$window" ]; do
        kill -0 "$program_pid" 2>/dev/null || give_up "the program exited before showing a window"
        sleep 0.1
        window=$(xdotool search --name "$1" 2>/dev/null | head -n1)
    done
}

fail() {
    echo "FAIL: $*"
    failures=$((failures + 1))
}

give_up() {
    echo "FAIL: $*; output kept in $work"
    echo "--- stdout"; cat "$work/stdout" 2>/dev/null
    echo "--- stderr"; cat "$work/stderr" 2>/dev/null
    exit 1
}

swaps() {
    if [ -s "$work/swaps" ]; then awk '{ s += $2 } END { print s + 0 }' "$work/swaps"; else echo 0; fi
}

eventually() {
    local limit=$(($(swaps) + patience)) not_before=$((SECONDS + patience_seconds))
    local cap=$((SECONDS + patience_cap_seconds))
    while :; do
        "$@" >/dev/null 2>&1 && return 0
        kill -0 "$program_pid" 2>/dev/null || return 1
        [ "$(swaps)" -lt "$limit" ] || [ "$SECONDS" -lt "$not_before" ] || return 1
        [ "$patience_cap_seconds" = 0 ] || [ "$SECONDS" -lt "$cap" ] || return 1
        sleep 0.1
    done
}

x_test_end() {
    if [ "$failures" -ne 0 ]; then
        echo "$failures check(s) failed; output kept in $work"
        echo "--- stderr"; cat "$work/stderr"
        exit 1
    fi
    cd / && rm -rf "$work"
    echo "$1: all checks passed"
}
