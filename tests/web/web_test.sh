#!/usr/bin/env bash
# web_test.sh SITE NODE_DIR BUILD: the browser tests of penwick-web
# (page_test.mjs) against the desktop build's programs.
set -euo pipefail
site=$1 node_dir=$2 build=$3
if [ ! -f "$site/penwick.wasm" ] || [ ! -d "$node_dir/node_modules/puppeteer-core" ]; then
    echo "web_test.sh: no site at $site or no puppeteer-core in $node_dir (scripts/run_tests.sh builds and installs them)"
    # By hand the browser tests are skipped without a site; the test command
    # builds one and asks for them.
    [ -n "${PENWICK_WEB_REQUIRED:-}" ] && exit 1
    exit 77
fi
# penwick-inspect's script mode opens a window for its context: a private
# Xvfb for it (the browser and penwick-shot need none).
. "$(dirname "$0")/../../scripts/xvfb.sh"
work=$(mktemp -d "${TMPDIR:-/tmp}/penwick-web-xvfb.XXXXXX")
trap 'stop_private_xvfb; rm -rf "$work"' EXIT
start_private_xvfb "$work"
# The inspector shots the page is compared with draw through GLX; their leak
# check is the inspector tests' (node and the browser are not ours to check).
export ASAN_OPTIONS="${ASAN_OPTIONS:-}:detect_leaks=0"
export PENWICK_WEB_SITE=$site PENWICK_WEB_NODE=$node_dir PENWICK_BUILD=$build
node --test "$(dirname "$0")/page_test.mjs"
