# Sourced by run_web.sh and run_tests.sh: builds penwick-web (the web preset,
# compiled by Debian's emscripten) into build/web/site.
penwick_build_web() {
    # Debian's emscripten runs its JavaScript tools with the system's node
    # packages (acorn for the optimiser), and keeps a frozen cache of its own:
    # a cache folder set from outside would be empty.
    unset EM_CACHE
    export NODE_PATH=/usr/share/nodejs
    cmake --preset web >/dev/null
    cmake --build --preset web -j "$(nproc)"
}
