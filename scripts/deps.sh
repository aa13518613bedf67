# Sourced by the set-up scripts: installs the Debian packages the build and the
# tests need, when they are missing.
PENWICK_PACKAGES="cmake make g++ pkg-config freeglut3-dev libglu1-mesa-dev libgl1-mesa-dev libgl1-mesa-dri \
libx11-dev libxtst-dev libpng-dev libimgui-dev libgtest-dev libgmock-dev libbenchmark-dev nlohmann-json3-dev xvfb xauth xdotool x11-utils \
nodejs npm"
# Installed only by scripts/fuzz.sh: clang with libFuzzer and its sanitizer
# runtimes, and llvm-profdata / llvm-cov for the coverage report.
PENWICK_FUZZ_PACKAGES="clang libclang-rt-14-dev llvm"

# Installed, or provided by an installed package (a nodejs build that
# bundles npm provides it, and conflicts with the separate package).
penwick_have_package() {
    dpkg-query -W -f='${Status}' "$1" 2>/dev/null | grep -q "install ok installed" && return 0
    dpkg-query -W -f='${Status} ${Provides}\n' 2>/dev/null | grep "^install ok installed" |
        sed 's/^install ok installed //; s/ *([^)]*)//g' | tr ',' '\n' | tr -d ' ' | grep -x "$1" >/dev/null
}

# penwick_install_deps [PACKAGE...]: the default set unless packages are named.
penwick_install_deps() {
    local missing="" wanted="${*:-$PENWICK_PACKAGES}"
    for p in $wanted; do
        penwick_have_package "$p" || missing="$missing $p"
    done
    [ -z "$missing" ] && return 0
    if [ "$(id -u)" -eq 0 ]; then
        echo "installing:$missing"
        export DEBIAN_FRONTEND=noninteractive
        apt-get install -y --no-install-recommends $missing >/dev/null ||
            { apt-get update >/dev/null && apt-get install -y --no-install-recommends $missing >/dev/null; } ||
            { echo "could not install:$missing"; exit 1; }
    elif command -v sudo >/dev/null 2>&1; then
        sudo apt-get install -y --no-install-recommends $missing || { echo "could not install:$missing"; exit 1; }
    else
        echo "missing packages:$missing"
        echo "install them with: sudo apt-get install -y$missing"
        exit 1
    fi
}
