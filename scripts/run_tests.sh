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

. scripts/xvfb.sh
xvfb_dir=$(mktemp -d "${TMPDIR:-/tmp}/penwick-xvfb.XXXXXX")
trap 'stop_private_xvfb; rm -rf "$xvfb_dir"' EXIT
start_private_xvfb "$xvfb_dir"
# Mesa keeps its own allocations until exit; leaks there are not ours to fix.
export ASAN_OPTIONS="detect_leaks=0:abort_on_error=1"
export UBSAN_OPTIONS="print_stacktrace=1"

ctest --test-dir "$build" --output-on-failure -j "$(nproc)"
