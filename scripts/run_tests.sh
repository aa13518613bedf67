#!/usr/bin/env bash
# Builds everything with warnings as errors and the address and undefined
# behaviour sanitizers, then runs the whole test suite. Tests that need
# OpenGL run against an Xvfb server started here, with Mesa's software
# renderer, so no desktop is needed.
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/deps.sh
penwick_install_deps

build=build/test
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DPENWICK_WERROR=ON -DPENWICK_SANITIZE=ON >/dev/null
cmake --build "$build" -j "$(nproc)"

# A display number nobody uses.
display=99
while [ -e "/tmp/.X11-unix/X$display" ] || [ -e "/tmp/.X$display-lock" ]; do display=$((display + 1)); done
# -noreset: by default the server resets whenever its last client leaves,
# and a test connecting during that reset is refused.
Xvfb ":$display" -screen 0 1280x1024x24 -nolisten tcp -noreset >/dev/null 2>&1 &
xvfb_pid=$!
trap 'kill $xvfb_pid 2>/dev/null || true' EXIT
for _ in $(seq 50); do [ -e "/tmp/.X11-unix/X$display" ] && break; sleep 0.1; done
export DISPLAY=":$display"
export LIBGL_ALWAYS_SOFTWARE=1
# Mesa keeps its own allocations until exit; leaks there are not ours to fix.
export ASAN_OPTIONS="detect_leaks=0:abort_on_error=1"
export UBSAN_OPTIONS="print_stacktrace=1"

ctest --test-dir "$build" --output-on-failure -j "$(nproc)"
