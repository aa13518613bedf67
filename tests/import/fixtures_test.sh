#!/usr/bin/env bash
# Makes the three.js fixtures, has three.js sample them and the Blender-made
# files, then imports and checks every one (fixture_check).
# usage: fixtures_test.sh FIXTURE_CHECK PENWICK_IMPORT PENWICK_SHOT NODE_MODULES
set -euo pipefail
check=$1 import=$2 shot=$3 modules=$4
here=$(cd "$(dirname "$0")" && pwd)
if [ ! -d "$modules" ]; then
    echo "skipped: $modules is missing (scripts/run_tests.sh installs the pinned Node packages there)"
    exit 77
fi
work=$(mktemp -d "${TMPDIR:-/tmp}/penwick-import.XXXXXX")
trap 'rm -rf "$work"' EXIT
cp "$here"/node/*.mjs "$work/"
ln -s "$(cd "$modules" && pwd)" "$work/node_modules"
node "$work/make_fixtures.mjs" "$work/fixtures" "$here"/blender/*.glb
"$check" "$work/fixtures" "$import" "$shot"
