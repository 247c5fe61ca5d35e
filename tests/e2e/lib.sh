# Shared helpers for the end-to-end tests: run a command under a fresh Xvfb.
set -u

# run_in_xvfb SCRIPT...: runs the script with DISPLAY set to a private server.
run_in_xvfb() {
    xvfb-run -a -s "-screen 0 640x480x24 -nolisten tcp" "$@"
}

fail() {
    echo "FAIL: $*" >&2
    exit 1
}

# wait_for_window NAME_PID: waits until the process has mapped a window.
wait_for_window() {
    local pid=$1
    for _ in $(seq 1 100); do
        if xdotool search --pid "$pid" --onlyvisible >/dev/null 2>&1; then return 0; fi
        kill -0 "$pid" 2>/dev/null || return 1
        sleep 0.1
    done
    return 1
}

# wait_for_display: waits until the X server answers.
wait_for_display() {
    for _ in $(seq 1 50); do
        xdotool getdisplaygeometry >/dev/null 2>&1 && return 0
        sleep 0.1
    done
    return 1
}
