#!/usr/bin/env bash
# Installs the Debian packages that are missing, builds Penwick, writes the
# sample robot and opens it in the viewer.
#   scripts/run_sample.sh            build and view the sample
#   scripts/run_sample.sh MODEL.mdl  build and view another model
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/deps.sh
penwick_install_deps

# The release preset (CMakePresets.json) builds into build/release.
build=build/release
cmake --preset release >/dev/null
# Every program and what the programs make at build time, the sample among
# them (so that cmake --install build/release works next); the tests and
# benchmarks are left for their own commands.
cmake --build --preset release -j "$(nproc)" --target programs

model=${1:-$build/sample/tinker.mdl}
if [ -z "${DISPLAY:-}" ]; then
    echo "No X display (DISPLAY is not set): the viewer needs one."
    echo "The sample is in $build/sample/; a picture of it needs no display:"
    echo "  $build/tools/penwick-shot $model -o tinker.png"
    exit 1
fi
echo "Opening $model (press h for the keys, Escape to leave)"
exec "$build/shell/penwick" "$model"
