#!/usr/bin/env bash
# Writes the README's picture of the inspector: penwick-inspect on the
# sample under a private Xvfb, paused in the walk with the lantern head, the
# radar dish, the head turned and the skeleton on, grabbed from the X server
# with the test suite's xshot.
#   scripts/inspector_screenshot.sh [BUILD_DIR] [OUT.png]
# BUILD_DIR (default build/release) needs penwick-inspect, penwick-sample and
# shell_xshot built (the default build with tests makes all three).
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build/release}
out=${2:-docs/inspector.png}
. scripts/inspector_session.sh
start_inspector_session "$build" penwick-picture
xdotool windowmove "$win" 0 0 windowsize "$win" 1100 860
sleep 1

# Window positions of the fixed panel layout (ImGui's default font and style).
click() { xdotool mousemove --window "$win" "$1" "$2" click 1; sleep 0.4; }
drag() {  # slow enough for ImGui to see the press, the movement and the release
    xdotool mousemove --window "$win" "$1" "$2" mousedown 1; sleep 0.3
    xdotool mousemove --window "$win" "$3" "$2"; sleep 0.3
    xdotool mouseup 1; sleep 0.3
}
click 50 115    # the walk sequence
click 40 215    # pause
drag 115 238 150  # scrub to a stride
drag 115 307 170  # turn the head controller
click 100 485   # the head part's submodels
click 40 526    # the lantern
click 100 508   # the gear part's submodels
click 40 549    # the radar dish
click 17 594    # skeleton on
xdotool mousemove --window "$win" 1090 850
sleep 1
"$build/tests/shell/shell_xshot" grab "$win" 0 0 1100 860 "$out"
echo "wrote $out"
