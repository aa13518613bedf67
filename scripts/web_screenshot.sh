#!/usr/bin/env bash
# scripts/web_screenshot.sh OUT.png: the README's picture of penwick-web,
# taken by the browser tests' tooling. Run scripts/run_tests.sh once first:
# it builds the site and the sample and installs the tests' Node packages.
set -euo pipefail
out=$(realpath -m "$1")
cd "$(dirname "$0")/.."
PENWICK_WEB_SITE=$PWD/build/web/site PENWICK_WEB_NODE=$PWD/build/test/web-node \
    node tests/web/screenshot.mjs "$out" "$PWD/build/test/sample"
