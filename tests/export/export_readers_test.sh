#!/usr/bin/env bash
# Exports the sample and the fixture models (several bodies, sequence
# choices, scales and samplers), then hands the files to two outside readers
# run by Node: the Khronos glTF validator (no errors, no warnings) and
# three.js, which samples every animation and compares it with the pose
# engine (read_export.mjs).
# usage: export_readers_test.sh PENWICK_EXPORT EXPORT_HELPER SAMPLE.mdl NODE_MODULES
set -euo pipefail
export_exe=$1 helper=$2 sample=$3 modules=$4
here=$(cd "$(dirname "$0")" && pwd)
if [ ! -d "$modules" ]; then
    echo "skipped: $modules is missing (scripts/run_tests.sh installs the pinned Node packages there)"
    exit 77
fi

work=$(mktemp -d "${TMPDIR:-/tmp}/penwick-export.XXXXXX")
trap 'rm -rf "$work"' EXIT
# Node resolves the packages from the scripts' own folder.
cp "$here"/node/*.mjs "$work/"
ln -s "$(cd "$modules" && pwd)" "$work/node_modules"
mkdir "$work/models"
"$helper" fixtures "$work/models"
cp "$sample" "${sample%.mdl}T.mdl" "${sample%.mdl}01.mdl" "$work/models/"

# name | model | body | export options | what the reader expects beyond the
# defaults (--sequences: the sequences the file holds, in order)
cases=(
    "tinker|tinker|0||"
    "tinker_b3|tinker|3|--sequence walk|--sequences 1"
    "rig|rig|0||--shows-left-out"
    "rig_b5|rig|5|--sampler linear|--shows-left-out"
    "rig_some|rig|2|--sequence 4 --sequence idle --sequence aim --sequence 0 --scale 2.5 --sampler nearest|--sequences 4,0,2 --scale 2.5 --sampler nearest --shows-left-out"
    "plain|plain|0|--scale 0.0254|--scale 0.0254"
    "bare|bare|0|--scale 3|--scale 3"
)
files=()
for c in "${cases[@]}"; do
    IFS='|' read -r name model body options expect <<<"$c"
    # shellcheck disable=SC2086
    "$export_exe" "$work/models/$model.mdl" -o "$work/$name.glb" --body "$body" $options
    files+=("$work/$name.glb")
done

status=0
node "$work/validate.mjs" "${files[@]}" || status=1
for c in "${cases[@]}"; do
    IFS='|' read -r name model body options expect <<<"$c"
    # shellcheck disable=SC2086
    node "$work/read_export.mjs" "$work/$name.glb" "$work/models/$model.mdl" "$body" "$helper" $expect || status=1
done
exit $status
