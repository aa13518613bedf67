# Sourced by the set-up scripts: installs the Debian packages the build and the
# tests need, when they are missing.
PENWICK_PACKAGES="cmake make g++ pkg-config freeglut3-dev libglu1-mesa-dev libgl1-mesa-dev libgl1-mesa-dri \
libx11-dev libxtst-dev libpng-dev libegl-dev libegl-mesa0 libwebp-dev libgif-dev desktop-file-utils shared-mime-info libxml2-utils xdg-utils file libglib2.0-bin libimgui-dev libgtest-dev libgmock-dev libbenchmark-dev nlohmann-json3-dev xvfb xauth xdotool x11-utils \
nodejs npm emscripten node-acorn libstb-dev chromium"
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
    local as_root=""
    if [ "$(id -u)" -ne 0 ]; then
        if ! command -v sudo >/dev/null 2>&1; then
            echo "missing packages:$missing"
            echo "install them as root with: apt-get install -y$missing"
            exit 1
        fi
        as_root=sudo
    fi
    # A fresh machine may have no package lists yet, and old lists name
    # versions the mirrors no longer have: the lists are brought up to date
    # first, whenever something is to be installed. apt's own lines (-q: no
    # progress bars) say what each step is doing.
    echo "set-up: missing Debian packages:$missing"
    echo "set-up: updating the package lists (apt-get update)"
    $as_root apt-get update -q || { echo "set-up: apt-get update failed"; exit 1; }
    echo "set-up: installing the missing packages (a few minutes on a fresh machine)"
    $as_root env DEBIAN_FRONTEND=noninteractive apt-get install -q -y --no-install-recommends $missing ||
        { echo "set-up: could not install:$missing"; exit 1; }
    echo "set-up: packages installed"
}
