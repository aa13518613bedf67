#!/usr/bin/env bash
# scripts/bench_web.sh [BUILD]: penwick-web's frame rate and time to first
# frame in headless chromium, beside penwick-shot's time for one picture
# (bench/web_page.mjs). BUILD is a desktop build with the sample and
# penwick-shot (default build/release); the site and the browser driver come
# from scripts/run_tests.sh's build/web/site and build/test/web-node.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build/release}
PENWICK_WEB_SITE=$PWD/build/web/site PENWICK_WEB_NODE=$PWD/build/test/web-node \
    node bench/web_page.mjs "$PWD/$build/sample" "$PWD/$build/tools/penwick-shot"
