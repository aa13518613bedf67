# Sourced by the test command and the test scripts: starts an Xvfb of our own
# on a display number the server picks itself (-displayfd), so that servers
# started side by side never race for a number. -noreset: by default the
# server resets whenever its last client leaves, and a client connecting
# during that reset is refused.
#   start_private_xvfb DIR   sets DISPLAY and xvfb_pid (DIR keeps the number)
#   stop_private_xvfb        for the caller's EXIT trap
start_private_xvfb() {
    local number_file="$1/display-number"
    : >"$number_file"
    Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp -noreset 3>"$number_file" >/dev/null 2>&1 &
    xvfb_pid=$!
    # The server writes the number once it listens, or exits: wait for
    # either, however long a loaded machine takes.
    until [ -s "$number_file" ]; do
        kill -0 "$xvfb_pid" 2>/dev/null || { echo "Xvfb did not start"; return 1; }
        sleep 0.1
    done
    export DISPLAY=":$(head -n1 "$number_file")"
    export LIBGL_ALWAYS_SOFTWARE=1
}

stop_private_xvfb() {
    [ -n "${xvfb_pid:-}" ] && kill "$xvfb_pid" 2>/dev/null
    return 0
}

# gl_driver_preload: LD_PRELOAD with Mesa's software driver in front, for a
# program that draws through GLX under the leak check. GLX unloads the driver
# at exit, before the check runs, so the driver's own allocations would show
# up with no module to name them; loaded from the start it stays mapped, and
# tests/support/lsan.supp names it. Our own leaks are still reported.
gl_driver_preload() {
    local driver
    for driver in /usr/lib/*/dri/swrast_dri.so; do
        [ -f "$driver" ] && { echo "$driver${LD_PRELOAD:+:$LD_PRELOAD}"; return; }
    done
    echo "${LD_PRELOAD:-}"
}
