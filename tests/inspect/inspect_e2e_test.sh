#!/usr/bin/env bash
# The running inspector under a private Xvfb, driven with real X events:
# clicks on the Pause button and on the sequence list change what the 3-D
# view shows (compared with penwick-shot of the same sequence and frame), a
# right drag turns the view and back, "save PNG" writes the view, and
# rewriting the model's files reloads them with the settings kept, while a
# damaged rewrite shows its reason and keeps the last good model on screen.
#   inspect_e2e_test.sh PENWICK_INSPECT PENWICK_SHOT WRITE_MODEL XSHOT SWAP_COUNTER.so
# The swap counter (tools/soak) counts the inspector's frames from outside
# it: waits are bounded by frames drawn, not by seconds, so a slow machine
# only takes longer.
set -u
inspect=$1
shot=$2
write_model=$3
xshot=$4
swap_counter=$5
here=$(cd "$(dirname "$0")" && pwd)
. "$here/../../scripts/xvfb.sh"

work=$(mktemp -d "${TMPDIR:-/tmp}/penwick-inspect-e2e.XXXXXX")
inspect_pid=""
cleanup() {
    [ -n "$inspect_pid" ] && kill "$inspect_pid" 2>/dev/null
    stop_private_xvfb
}
trap cleanup EXIT
start_private_xvfb "$work" || exit 1

failures=0
fail() {
    echo "FAIL: $*"
    failures=$((failures + 1))
}
give_up() {
    echo "FAIL: $*; output kept in $work"
    echo "--- inspector stderr"; cat "$work/stderr" 2>/dev/null
    exit 1
}
# Buffer swaps of the window, as the counter last wrote them (every 64).
swaps() {
    if [ -s "$work/swaps" ]; then awk '{ s += $2 } END { print s + 0 }' "$work/swaps"; else echo 0; fi
}
# Retries a command until it succeeds; false once the inspector has drawn
# 600 more frames, and at least 3 s have passed (it looks at the model's
# files every 0.5 s, whatever its frame rate), or has ended. It redraws
# continuously and takes in one queued button event a frame.
eventually() {
    local limit=$(($(swaps) + 600)) not_before=$((SECONDS + 3))
    while :; do
        "$@" >/dev/null 2>&1 && return 0
        kill -0 "$inspect_pid" 2>/dev/null || return 1
        [ "$(swaps)" -lt "$limit" ] || [ "$SECONDS" -lt "$not_before" ] || return 1
        sleep 0.1
    done
}

model="$work/tinker.mdl"
"$write_model" sample "$model" || give_up "cannot write the sample"

# The sanitizers' runtime would refuse a preloaded library ahead of it;
# the counter calls nothing it instruments.
(cd "$work" && PENWICK_SWAP_COUNT_FILE="$work/swaps" LD_PRELOAD="$swap_counter" \
    ASAN_OPTIONS="${ASAN_OPTIONS:-}:verify_asan_link_order=0" exec "$inspect" "$model") \
    >"$work/stdout" 2>"$work/stderr" &
inspect_pid=$!
# While the inspector runs, the wait for its window has no limit of its own.
win=""
until [ -n "$win" ]; do
    kill -0 "$inspect_pid" 2>/dev/null || give_up "the inspector exited before showing a window"
    sleep 0.1
    win=$(xdotool search --name '^penwick-inspect: ' 2>/dev/null | head -n1)
done

# Panels 380 pixels wide on the left, the 3-D view a 512 x 512 square right
# of them. Without a window manager the window sits at (-1, -1).
xdotool windowmove "$win" 0 0 windowsize "$win" 892 512
eventually sh -c "xwininfo -id $win | grep -q 'Width: 892'" || give_up "window was not resized"
eventually sh -c "xwininfo -id $win | grep -q 'Absolute upper-left X:  0'" || give_up "window did not move"

grab_view() { "$xshot" grab "$win" 380 0 512 512 "$1"; }
grab_panels() { "$xshot" grab "$win" 0 0 380 512 "$1"; }
view_matches() { grab_view "$work/now.png" && "$xshot" compare "$1" "$work/now.png" 0.1 0.0005; }
view_differs() { grab_view "$work/now.png" && "$xshot" differs "$1" "$work/now.png" 200; }
panels_differ() { grab_panels "$work/panels-now.png" && "$xshot" differs "$1" "$work/panels-now.png"; }
panels_match() { grab_panels "$work/panels-now.png" && "$xshot" compare "$1" "$work/panels-now.png" 0.5 0.01; }
click() { xdotool mousemove --window "$win" "$1" "$2" click 1; }
reference() {  # reference NAME MODEL SEQUENCE: penwick-shot of frame 0
    "$shot" "$2" -o "$work/$1.png" --sequence "$3" --frame 0 || give_up "penwick-shot failed for $1"
}

# The panel layout is fixed (ImGui's default font and style): the Pause
# button and the rows of the sequence list sit at these window positions.
pause_button="40 215"
walk_row="50 115"
wave_row="50 166"
save_button="40 37"

click $pause_button
sleep 0.5
reference walk "$model" walk
click $walk_row
eventually view_matches "$work/walk.png" || fail "a click on 'walk' did not show walk's frame 0, paused"
reference wave "$model" wave
click $wave_row
eventually view_matches "$work/wave.png" || fail "a click on 'wave' did not show wave's frame 0"
click $walk_row
eventually view_matches "$work/walk.png" || fail "a second click on 'walk' did not bring it back"

# "save PNG" writes the 3-D view as shown, through the shot path: pixel for
# pixel what penwick-shot makes of the same sequence and frame.
click $save_button
eventually test -s "$work/penwick-inspect.png" || fail "save PNG wrote nothing"
eventually "$xshot" compare "$work/walk.png" "$work/penwick-inspect.png" 0 0 || fail "the saved PNG is not the view"

# The classic right drag turns the view in the 3-D area; dragging back undoes it.
xdotool mousemove --window "$win" 500 300 mousedown 3 mousemove --window "$win" 700 300 mouseup 3
eventually view_differs "$work/walk.png" || fail "a right drag did not turn the view"
xdotool mousemove --window "$win" 700 300 mousedown 3 mousemove --window "$win" 500 300 mouseup 3
eventually view_matches "$work/walk.png" || fail "dragging back did not undo the turn"

# Rewritten on disk: reloaded, still paused on walk's frame 0.
grab_panels "$work/panels-good.png"
"$write_model" changed "$model"
reference changed "$model" walk
eventually grep -q "reloaded $model" "$work/stderr" || fail "the rewritten model was not reloaded"
eventually view_matches "$work/changed.png" || fail "the reloaded model is not shown on walk's frame 0"

# Damaged: the reason is shown and the last good model stays.
grab_panels "$work/panels-before.png"
"$write_model" damaged "$model"
eventually grep -q "invalid model file $model: .*showing the last model that loaded" "$work/stderr" ||
    fail "the damaged model's reason was not reported"
eventually panels_differ "$work/panels-before.png" || fail "the panels do not show the reason"
kill -0 "$inspect_pid" 2>/dev/null || give_up "the inspector ended on a damaged model"
view_matches "$work/changed.png" || fail "the last good model is not kept on screen"

# Mended: loads again, and the reason goes away.
"$write_model" sample "$model"
eventually sh -c "[ \$(grep -c 'reloaded $model' '$work/stderr') -ge 2 ]" || fail "the mended model was not reloaded"
eventually view_matches "$work/walk.png" || fail "the mended model is not shown"
eventually panels_match "$work/panels-good.png" || fail "the reason stays after mending"

kill "$inspect_pid" 2>/dev/null
wait "$inspect_pid" 2>/dev/null
inspect_pid=""

if [ "$failures" -ne 0 ]; then
    echo "$failures check(s) failed; output kept in $work"
    echo "--- inspector stderr"; cat "$work/stderr"
    exit 1
fi
rm -rf "$work"
echo "inspector: all checks passed"
