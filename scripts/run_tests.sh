#!/usr/bin/env bash
# Builds everything with warnings as errors and the address and undefined
# behaviour sanitizers, then runs the whole test suite. Tests that need
# OpenGL render offscreen with Mesa's software renderer, and those that start
# a window get a private Xvfb, so no desktop is needed.
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/deps.sh
penwick_install_deps

# The asan preset (CMakePresets.json) builds into build/test.
build=build/test
cmake --preset asan >/dev/null
cmake --build --preset asan -j "$(nproc)"

# The outside readers of the export tests (glTF validator, three.js, a PNG
# decoder), pinned by their lock file; installed into the build folder once,
# and again only when the lock file changes. Nothing else fetches them.
node_dir=build/test/node  # in the asan preset's build folder, where the export test looks
if ! cmp -s tests/export/node/package-lock.json "$node_dir/installed-lock.json"; then
    rm -rf "$node_dir" && mkdir -p "$node_dir"
    cp tests/export/node/package.json tests/export/node/package-lock.json "$node_dir/"
    (cd "$node_dir" && npm ci --no-audit --no-fund --loglevel=error)
    cp tests/export/node/package-lock.json "$node_dir/installed-lock.json"
fi

# penwick-web (build/web/site) and the browser tests' driver, puppeteer-core,
# pinned by its own lock file and installed like the readers above; it
# downloads no browser (the tests run Debian's chromium).
. scripts/web_build.sh
penwick_build_web
web_node_dir=build/test/web-node
if ! cmp -s tests/web/node/package-lock.json "$web_node_dir/installed-lock.json"; then
    rm -rf "$web_node_dir" && mkdir -p "$web_node_dir"
    cp tests/web/node/package.json tests/web/node/package-lock.json "$web_node_dir/"
    (cd "$web_node_dir" && npm ci --no-audit --no-fund --loglevel=error)
    cp tests/web/node/package-lock.json "$web_node_dir/installed-lock.json"
fi

# GL tests render offscreen through EGL with no display, as on a server;
# the tests of programs with a window start an Xvfb of their own. Mesa's
# software renderer everywhere, so that every picture is llvmpipe's.
unset DISPLAY
export LIBGL_ALWAYS_SOFTWARE=1
# The test preset sets the sanitizer options: Mesa keeps its own allocations
# until exit, and leaks there are not ours to fix.
ctest --preset asan -j "$(nproc)"
