#!/usr/bin/env bash
# cmake --install into a fresh prefix gives programs that run from there:
# the viewer's banner, a sample written and read back by the tools.
#   install_test.sh BUILD_DIR [WITH_INSPECT]   (WITH_INSPECT 1, the default, or 0)
set -euo pipefail
build=$1
with_inspect=${2:-1}
programs=(penwick penwick-info penwick-shot penwick-sample penwick-export)
[ "$with_inspect" = 1 ] && programs+=(penwick-inspect)
prefix=$(mktemp -d "${TMPDIR:-/tmp}/penwick-install.XXXXXX")
trap 'rm -rf "$prefix"' EXIT
fail() { echo "install test: $*"; exit 1; }

cmake --install "$build" --prefix "$prefix" >/dev/null
for p in "${programs[@]}"; do
    [ -x "$prefix/bin/$p" ] || fail "no $prefix/bin/$p"
done
status=0
out=$("$prefix/bin/penwick") || status=$?
[ "$status" = 1 ] || fail "penwick without a model: status $status, not 1"
grep -q "^usage : $prefix/bin/penwick <filename>$" <<<"$out" || fail "no usage line: $out"
"$prefix/bin/penwick-sample" "$prefix/tinker.mdl" || fail "penwick-sample failed"
"$prefix/bin/penwick-info" "$prefix/tinker.mdl" | grep -q "^files: 3$" || fail "penwick-info does not read the sample"
"$prefix/bin/penwick-export" "$prefix/tinker.mdl" -o "$prefix/tinker.glb" || fail "penwick-export failed"
[ "$(head -c 4 "$prefix/tinker.glb")" = glTF ] || fail "penwick-export wrote no binary glTF"
if [ "$with_inspect" = 1 ]; then
    "$prefix/bin/penwick-inspect" --help | grep -q "^usage: penwick-inspect MODEL.mdl" || fail "penwick-inspect --help"
fi
echo "installed and ran from $prefix"
