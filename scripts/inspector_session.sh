# Sourced by the scripts that drive the inspector on the sample: a work
# folder and a private Xvfb, both gone at exit, the sample written there and
# penwick-inspect opened on it.
#   start_inspector_session BUILD_DIR PREFIX   sets $work, $inspect_pid and
#                                              $win (the inspector's window)
. "$(dirname "${BASH_SOURCE[0]}")/xvfb.sh"

inspector_session_cleanup() {
    [ -n "${inspect_pid:-}" ] && kill "$inspect_pid" 2>/dev/null
    stop_private_xvfb
    rm -rf "$work"
}

start_inspector_session() {
    local build=$1
    work=$(mktemp -d "${TMPDIR:-/tmp}/$2.XXXXXX")
    inspect_pid=""
    trap inspector_session_cleanup EXIT
    start_private_xvfb "$work"
    "$build/tools/penwick-sample" "$work/tinker.mdl"
    # Opened by a name relative to its folder, so the Info panel's file lines
    # stay one line each.
    (cd "$work" && exec "$OLDPWD/$build/inspect/penwick-inspect" tinker.mdl) >"$work/out" 2>&1 &
    inspect_pid=$!
    win=""
    for _ in $(seq 300); do
        win=$(xdotool search --name '^penwick-inspect: ' 2>/dev/null | head -n1) && [ -n "$win" ] && return 0
        kill -0 "$inspect_pid" 2>/dev/null || break
        sleep 0.1
    done
    echo "no inspector window"
    cat "$work/out"
    exit 1
}
