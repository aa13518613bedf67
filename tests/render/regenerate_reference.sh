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

# Offscreen through EGL, as in the test command: no display needed.
unset DISPLAY
export LIBGL_ALWAYS_SOFTWARE=1

PENWICK_REGENERATE_REFERENCE=1 "$build/tests/render/render_image_test" \
    --gtest_filter='PixelTest.LitTexturedModelMatchesTheReferenceImage'
