#!/usr/bin/env bash
# The running inspector under a private Xvfb, driven with real X events, on
# a modeller's round: clicks on the Pause button and on the sequence list
# change what the 3-D view shows (compared with penwick-shot of the same
# sequence and frame) and the paused pose holds still; the frame slider
# scrubs, the step button and the arrow key step, the head controller's
# slider turns the head, the pickers take the lantern head and the radar
# dish, the skeleton box shows the bones, and the view and "save PNG" then
# equal the script mode's shot of those settings; a right drag turns the view
# and back. Rewriting the model's files reloads them with the settings kept
# where they still apply, and a damaged rewrite shows its reason and keeps
# the last good model on screen. Last, a wide window is not stretched, and
# space plays and pauses. Playing, the inspector draws frame after frame;
# paused with nothing going on, it draws none.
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
. "$here/../support/x_program_test.sh"
x_test_begin penwick-inspect-e2e
# The inspector hands ImGui one queued button change a frame; it looks at
# the model's files every 0.5 s whatever its frame rate, so a wait also
# lasts at least 3 s. Paused and idle it draws nothing, so a wait for a
# picture that never comes ends after a minute.
patience_seconds=3
patience_cap_seconds=60
# Every frame counted, so that a resting inspector is told from a slow one.
export PENWICK_SWAP_COUNT_EVERY=1

# Over two seconds, once the frames after the last event are drawn, the
# inspector draws no frame (rests) or several (plays).
swaps_over_two_seconds() {
    sleep 1
    local before
    before=$(swaps)
    sleep 2
    echo $(($(swaps) - before))
}
rests() { [ "$(swaps_over_two_seconds)" -eq 0 ]; }
draws_on() { [ "$(swaps_over_two_seconds)" -ge 2 ]; }

# Opened by a name relative to its folder, as a modeller would: the Info
# panel's file lines stay one line each, so the panel layout is fixed.
model=tinker.mdl
cd "$work" || exit 1
"$write_model" sample "$model" || give_up "cannot write the sample"

x_test_start "$swap_counter" "$inspect" "$model"
x_test_window '^penwick-inspect: '
win=$window

# Panels 380 pixels wide on the left, the 3-D view an 860 x 860 square right
# of them (tall enough for every panel). Without a window manager the window
# sits at (-1, -1).
side=860
xdotool windowmove "$win" 0 0 windowsize "$win" $((380 + side)) $side
eventually sh -c "xwininfo -id $win | grep -q 'Width: $((380 + side))'" || give_up "window was not resized"
eventually sh -c "xwininfo -id $win | grep -q 'Absolute upper-left X:  0'" || give_up "window did not move"

view_w=$side view_h=$side
grab_view() { "$xshot" grab "$win" 380 0 $view_w $view_h "$1"; }
grab_top() { "$xshot" grab "$win" 0 0 380 60 "$1"; }  # where a reload's problem shows
view_matches() { grab_view "$work/now.png" && "$xshot" compare "$1" "$work/now.png" 0.1 0.0005; }
view_differs() { grab_view "$work/now.png" && "$xshot" differs "$1" "$work/now.png" 200; }
top_differs() { grab_top "$work/top-now.png" && "$xshot" differs "$1" "$work/top-now.png"; }
top_matches() { grab_top "$work/top-now.png" && "$xshot" compare "$1" "$work/top-now.png" 0 0; }
click() { xdotool mousemove --window "$win" "$1" "$2" click 1; }
drag() {  # drag Y X1 X2 [X3 ...]: the left button held from X1 over to the last X, on row Y
    local y=$1
    shift
    xdotool mousemove --window "$win" "$1" "$y" mousedown 1
    shift
    for x in "$@"; do xdotool mousemove --window "$win" "$x" "$y"; done
    xdotool mouseup 1
}
reference() {  # reference NAME SEQUENCE [FRAME]: penwick-shot of frame 0 or FRAME
    "$shot" "$model" -o "$work/$1.png" --sequence "$2" --frame "${3:-0}" --size $side $side ||
        give_up "penwick-shot failed for $1"
}
scripted() {  # scripted NAME LINE...: the script mode's shot of walk's frame 3 with the LINEs, view-sized
    local name=$1
    shift
    printf '%s\n' "sequence walk" "frame 3" "controller 0 90" "$@" "shot $work/$name.png $view_w $view_h" \
        >"$work/$name.txt"
    LD_PRELOAD=$(gl_driver_preload) "$inspect" "$model" --script "$work/$name.txt" || give_up "the script $name failed"
}
reloads_at_least() { [ "$(grep -c "reloaded $model" "$work/stderr")" -ge "$1" ]; }

# The panel layout is fixed (ImGui's default font and style): the buttons,
# the rows of the sequence list, the sliders' rows, the pickers and their
# second entries sit at these window positions (until the first "save PNG",
# whose message line moves everything below it).
pause_button="40 215"
forward_button="116 215"
walk_row="50 115"
wave_row="50 166"
save_button="40 37"
frame_slider_y=238
head_slider_y=307
head_picker="100 485"
head_lantern="40 526"
gear_picker="100 508"
gear_radar="40 549"
skeleton_box="17 594"

draws_on || fail "playing, the inspector did not draw frame after frame"
click $pause_button
reference walk walk
click $walk_row
eventually view_matches "$work/walk.png" || fail "a click on 'walk' did not show walk's frame 0, paused"
rests || fail "paused and idle, the inspector went on drawing"
view_matches "$work/walk.png" || fail "paused, the pose did not hold still"
reference wave wave
click $wave_row
eventually view_matches "$work/wave.png" || fail "a click on 'wave' did not show wave's frame 0"
click $walk_row
eventually view_matches "$work/walk.png" || fail "a second click on 'walk' did not bring it back"

# Scrub: the frame slider moves the pose; dragged past its left end it is
# back on frame 0, and the step button (twice) and the right arrow key
# (once) go on to frame 3.
drag $frame_slider_y 150 100
eventually view_differs "$work/walk.png" || fail "the frame slider did not move the pose"
drag $frame_slider_y 100 0
eventually view_matches "$work/walk.png" || fail "the frame slider dragged to its start is not frame 0"
click $forward_button
click $forward_button
xdotool mousemove --window "$win" 600 400 key --window "$win" Right
reference walk3 walk 3
eventually view_matches "$work/walk3.png" || fail "two steps and the right arrow key did not show frame 3"

# The head controller dragged to the end of its range (90 degrees), the
# lantern head and the radar dish picked, the skeleton on: the script mode's
# picture of the same settings.
drag $head_slider_y 115 160 300
eventually view_differs "$work/walk3.png" || fail "the head controller did not turn the head"
click $head_picker
click $head_lantern
click $gear_picker
click $gear_radar
click $skeleton_box
scripted round "body 3 1" "body 4 1" "skeleton on"
eventually view_matches "$work/round.png" ||
    fail "the view after the widgets is not the script's shot of frame 3, head at 90, lantern, radar, skeleton"

# "save PNG" writes the 3-D view through the shot path: pixel for pixel the
# script mode's shot of the same settings.
click $save_button
eventually "$xshot" compare "$work/round.png" "$work/penwick-inspect.png" 0 0 ||
    fail "the saved picture is not the script's shot of the same settings"

# The classic right drag turns the view in the 3-D area; dragging back undoes it.
xdotool mousemove --window "$win" 500 300 mousedown 3 mousemove --window "$win" 700 300 mouseup 3
eventually view_differs "$work/round.png" || fail "a right drag did not turn the view"
xdotool mousemove --window "$win" 700 300 mousedown 3 mousemove --window "$win" 500 300 mouseup 3
eventually view_matches "$work/round.png" || fail "dragging back did not undo the turn"

# Written again as it was: reloaded, with frame, controller, submodels and
# skeleton kept.
"$write_model" sample "$model"
eventually reloads_at_least 1 || fail "the rewritten model was not reloaded"
eventually view_matches "$work/round.png" || fail "the reload did not keep the settings"

# Rewritten without the stand: each part keeps its choice by position where
# it still exists (part 3 is the gear now, its second entry the radar dish).
grab_top "$work/top-good.png"
"$write_model" changed "$model"
scripted changed "body 3 1" "skeleton on"
eventually reloads_at_least 2 || fail "the changed model was not reloaded"
eventually view_matches "$work/changed.png" || fail "the changed model is not shown with the settings kept"

# Damaged: the reason is shown and the last good model stays.
"$write_model" damaged "$model"
eventually grep -q "invalid model file $model: .*showing the last model that loaded" "$work/stderr" ||
    fail "the damaged model's reason was not reported"
eventually top_differs "$work/top-good.png" || fail "the panels do not show the reason"
kill -0 "$program_pid" 2>/dev/null || give_up "the inspector ended on a damaged model"
view_matches "$work/changed.png" || fail "the last good model is not kept on screen"

# Mended: loads again with the choices of the model before (the lantern in
# part 3, part 4 back on its first entry), and the reason goes away.
"$write_model" sample "$model"
scripted mended "body 3 1" "skeleton on"
eventually reloads_at_least 3 || fail "the mended model was not reloaded"
eventually view_matches "$work/mended.png" || fail "the mended model is not shown"
eventually top_matches "$work/top-good.png" || fail "the reason stays after mending"

# A wide window: the view keeps the 50 degree projection with its own
# aspect, as a wide shot of the script mode does, so nothing is stretched.
view_w=700 view_h=500
xdotool windowsize "$win" $((380 + view_w)) $view_h
eventually sh -c "xwininfo -id $win | grep -q 'Width: $((380 + view_w))'" || give_up "window was not resized"
scripted wide "body 3 1" "skeleton on"
eventually view_matches "$work/wide.png" || fail "the wide view is not the script's wide shot"

# Space plays (the pose moves on) and pauses again (it holds where it is).
xdotool mousemove --window "$win" 600 300 key --window "$win" space
eventually view_differs "$work/wide.png" || fail "space did not play"
xdotool key --window "$win" space
sleep 1
grab_view "$work/stopped.png"
rests || fail "paused by space, the inspector went on drawing"
view_matches "$work/stopped.png" || fail "space did not pause"

kill "$program_pid" 2>/dev/null
wait "$program_pid" 2>/dev/null
program_pid=""
x_test_end inspector
