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

# The outside readers and makers of the export, web and import tests (glTF
# validator, three.js, browser driver, image codecs), pinned by their lock
# files; installed into the build folder once, and again only when a lock
# file changes. Nothing else fetches them.
# install_node_packages SOURCE DEST: the packages SOURCE/package-lock.json pins, into DEST.
install_node_packages() {
    local source=$1 dest=$2
    if ! cmp -s "$source/package-lock.json" "$dest/installed-lock.json"; then
        rm -rf "$dest" && mkdir -p "$dest"
        cp "$source/package.json" "$source/package-lock.json" "$dest/"
        (cd "$dest" && npm ci --no-audit --no-fund --loglevel=error)
        cp "$source/package-lock.json" "$dest/installed-lock.json"
    fi
}
# In the asan preset's build folder, where the tests look.
install_node_packages tests/export/node build/test/node
# penwick-web (build/web/site) for the browser tests, whose driver,
# puppeteer-core, downloads no browser (the tests run Debian's chromium).
. scripts/web_build.sh
penwick_build_web
install_node_packages tests/web/node build/test/web-node
install_node_packages tests/import/node build/test/import-node

# The browser tests fail instead of skipping when the site is missing.
export PENWICK_WEB_REQUIRED=1

# GL tests render offscreen through EGL with no display, as on a server;
# the tests of programs with a window start an Xvfb of their own. Mesa's
# software renderer everywhere, so that every picture is llvmpipe's.
unset DISPLAY
export LIBGL_ALWAYS_SOFTWARE=1
# The test preset sets the sanitizer options: leaks are reported, but for
# those of Mesa's driver (tests/support/lsan.supp).
ctest --preset asan -j "$(nproc)"
