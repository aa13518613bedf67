#!/usr/bin/env bash
# Writes the README's pictures of an export: the sample's walk at frame 8 as
# penwick-shot draws it (docs/export_shot.png), and the sample's export at the
# same moment (8 / 30 s into the walk) as three.js draws it in headless
# Chromium (docs/export_three.png), seen through the viewer's own camera.
#   scripts/export_picture.sh [BUILD_DIR]
# BUILD_DIR (default build/test, where the test command installs the Node
# packages: three.js under node/, puppeteer-core under web-node/) needs
# penwick-sample, penwick-export and penwick-shot.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build/test}
work=$(mktemp -d "${TMPDIR:-/tmp}/penwick-export-picture.XXXXXX")
trap 'rm -rf "$work"' EXIT

"$build/tools/penwick-sample" "$work/tinker.mdl"
"$build/tools/penwick-export" "$work/tinker.mdl" -o "$work/tinker.glb"
"$build/tools/penwick-shot" "$work/tinker.mdl" -o docs/export_shot.png --sequence walk --frame 8 --size 400 400
PENWICK_WEB_NODE="$build/web-node" node scripts/export_picture.mjs "$work/tinker.glb" walk 8 30 \
    "$build/node/node_modules/three" docs/export_three.png
