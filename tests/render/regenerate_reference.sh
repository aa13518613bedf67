#!/usr/bin/env bash
# Rewrites tests/render/data/lit_model.png from the renderer as it is now.
# Run it only after looking at a changed picture and deciding that the change
# is intended; the image test then compares against the new picture.
#
# usage: tests/render/regenerate_reference.sh [build-dir]
set -euo pipefail
cd "$(dirname "$0")/../.."
build=${1:-build/render-reference}

cmake -S . -B "$build" >/dev/null
cmake --build "$build" -j2 --target render_image_test

if [ -z "${DISPLAY:-}" ]; then
    display=99
    while [ -e "/tmp/.X11-unix/X$display" ] || [ -e "/tmp/.X$display-lock" ]; do display=$((display + 1)); done
    Xvfb ":$display" -screen 0 1280x1024x24 -nolisten tcp -noreset >/dev/null 2>&1 &
    xvfb_pid=$!
    trap 'kill $xvfb_pid 2>/dev/null || true' EXIT
    for _ in $(seq 50); do [ -e "/tmp/.X11-unix/X$display" ] && break; sleep 0.1; done
    export DISPLAY=":$display"
fi
export LIBGL_ALWAYS_SOFTWARE=1

PENWICK_WRITE_REFERENCE=1 "$build/tests/render/render_image_test" \
    --gtest_filter='PixelTest.LitTexturedModelMatchesTheReferenceImage'
