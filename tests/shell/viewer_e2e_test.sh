#!/usr/bin/env bash
# The running viewer under a private Xvfb, driven with real X events: the
# title, the picture against a stored reference, the information window
# following n, p and b, s hiding and showing it, a right drag turning the
# view, h printing the key list and Escape ending with status 0.
#   viewer_e2e_test.sh PENWICK MAKE_FIXTURE XSHOT REFERENCE.png SWAP_COUNTER.so
# The swap counter (tools/soak) counts the viewer's frames from outside it:
# waits are bounded by frames drawn, not by seconds, so a slow machine only
# takes longer.
# With PENWICK_REGENERATE_REFERENCE=1 the reference is written instead of
# compared (look at it before committing it).
set -u
penwick=$1
make_fixture=$2
xshot=$3
reference=$4
swap_counter=$5
here=$(cd "$(dirname "$0")" && pwd)
. "$here/../support/x_program_test.sh"
x_test_begin penwick-e2e

# A path of over 300 characters: the title takes any length.
long=$(printf 'models%.0s' $(seq 25))
models="$work/$long/$long"
mkdir -p "$models"
"$make_fixture" "$models" || give_up "cannot write the fixtures"
model="$models/figure.mdl"

x_test_start "$swap_counter" "$penwick" "$model"

# Waits last 600 swaps, about 300 frames of each window (the swaps of both
# windows count together). The viewer redraws continuously and takes in
# pending input before each frame, so what it was asked to do shows within a
# frame or two.

x_test_window '^Penwick v1\.11\. '
main=$window

# Within one run the renderer is deterministic, so the text of the
# information window must match exactly; the main view may differ in a few
# edge pixels where the same turn is reached by another angle (-125 and 235).

# Without a window manager the window sits at (-1, -1); a capture needs it
# wholly on the screen.
xdotool windowmove "$main" 20 20
eventually sh -c "xwininfo -id $main | grep -q 'Absolute upper-left X:  20'" || give_up "window did not move"

title=$(xdotool getwindowname "$main")
[ "$title" = "Penwick v1.11. Current Model:$model" ] || fail "title is '$title'"

# The main window exists before the model is loaded and the sub-window made,
# so the sub-window may take a moment to appear.
info=""
until [ -n "$info" ]; do
    kill -0 "$program_pid" 2>/dev/null || give_up "the viewer exited before making its information window"
    info=$(xwininfo -children -id "$main" | awk '/260x80\+2\+2/ { print $1; exit }')
    [ -n "$info" ] || sleep 0.1
done

key() { xdotool key --window "$main" "$1" 2>/dev/null; }
grab_main() { "$xshot" grab "$main" 0 0 512 512 "$1"; }
grab_info() { "$xshot" grab "$info" 0 0 260 80 "$1"; }
main_matches() { grab_main "$work/now.png" && "$xshot" compare "$1" "$work/now.png" 0.1 0.0005; }
main_differs() { grab_main "$work/now.png" && "$xshot" differs "$1" "$work/now.png"; }
info_matches() { grab_info "$work/now.png" && "$xshot" compare "$1" "$work/now.png" 0 0; }
info_differs() { grab_info "$work/now.png" && "$xshot" differs "$1" "$work/now.png"; }
map_state() { xwininfo -id "$info" | awk '/Map State:/ { print $3 }'; }
is_mapped_as() { [ "$(map_state)" = "$1" ]; }
grabs_agree() {  # two grabs in a row, kept as NAME.png, are the same picture
    local name=$1 grabber=$2
    "$grabber" "$work/$name.png" && "$grabber" "$work/$name-again.png" &&
        "$xshot" compare "$work/$name.png" "$work/$name-again.png" 0 0
}
stable_capture() { eventually grabs_agree "$@"; }

# The first sequence is still, so the picture does not depend on timing. The
# comparison is retried: on a loaded machine the information window may
# still be unpainted when the main window has settled, and every later
# check of it starts from this picture.
like_reference() {
    grab_main "$work/start.png" && "$xshot" compare "$reference" "$work/start.png" 2.0 0.01 "$work/start-diff.png"
}
stable_capture start grab_main || give_up "the main window never settled"
if [ "${PENWICK_REGENERATE_REFERENCE:-0}" = 1 ]; then
    cp "$work/start.png" "$reference"
    echo "wrote $reference"
elif [ ! -f "$reference" ]; then
    fail "no reference image $reference (run with PENWICK_REGENERATE_REFERENCE=1)"
elif ! eventually like_reference; then
    fail "the main window differs from $reference (see $work/start.png, $work/start-diff.png)"
fi

stable_capture info0 grab_info || give_up "the information window never settled"
info0="$work/info0.png"

key n
eventually info_differs "$info0" || fail "n did not change the information window"
key p
eventually info_matches "$info0" || fail "p did not bring back the first sequence"
key p  # wraps to the last sequence
eventually info_differs "$info0" || fail "p on the first sequence did not change the information window"
key n
eventually info_matches "$info0" || fail "n on the last sequence did not wrap to the first"

key b
eventually info_differs "$info0" || fail "b did not change the information window"
eventually main_differs "$work/start.png" || fail "b did not change the body drawn"
key b
key b  # three bodies: back to the first
eventually info_matches "$info0" || fail "three b presses did not come back to body 0"
eventually main_matches "$work/start.png" || fail "body 0 is not drawn as at the start"

key s
eventually is_mapped_as IsUnMapped || fail "s did not hide the information window ($(map_state))"
key s
eventually is_mapped_as IsViewable || fail "s did not show the information window again ($(map_state))"
eventually info_matches "$info0" || fail "the information window came back different"

# A view control changes the picture and its opposite brings the start
# picture back: do_and_undo WHAT "COMMAND" "OPPOSITE".
do_and_undo() {
    eval "$2"
    eventually main_differs "$work/start.png" || fail "$1 did not change the view"
    eval "$3"
    eventually main_matches "$work/start.png" || fail "$1 was not undone"
}

# Right drag of 400 pixels, started outside the information window: the view
# turns 40 degrees (235 + 400 - 360 = 275). Dragging back turns to -125,
# the start angle less a full turn, so the start picture comes back.
do_and_undo "a right drag of 400 pixels" \
    "xdotool mousemove 80 320 mousedown 3 mousemove 480 320 mouseup 3" \
    "xdotool mousemove 480 320 mousedown 3 mousemove 80 320 mouseup 3"
# The other view controls: x and z zoom by key, a middle drag zooms with
# horizontal movement, a left drag pans.
do_and_undo "the x key" "key x" "key z"
do_and_undo "a middle drag" \
    "xdotool mousemove 80 320 mousedown 2 mousemove 100 320 mouseup 2" \
    "xdotool mousemove 100 320 mousedown 2 mousemove 80 320 mouseup 2"
do_and_undo "a left drag" \
    "xdotool mousemove 80 320 mousedown 1 mousemove 130 280 mouseup 1" \
    "xdotool mousemove 130 280 mousedown 1 mousemove 80 320 mouseup 1"

key h
eventually grep -q "s            - toggle subwindow on/off" "$work/stdout" || fail "h did not print the key list"

# Escape: the key press ends the process, so sending the release fails.
key Escape
limit=$(($(swaps) + patience))
while kill -0 "$program_pid" 2>/dev/null && [ "$(swaps)" -lt "$limit" ]; do sleep 0.1; done
if kill -0 "$program_pid" 2>/dev/null; then
    fail "Escape did not end the viewer"
else
    wait "$program_pid"
    status=$?
    program_pid=""
    [ "$status" -eq 0 ] || fail "Escape ended the viewer with status $status"
fi

x_test_end viewer
