# Shared helpers for the end-to-end tests: run a command under a fresh Xvfb.
set -u

# run_in_xvfb SCRIPT...: runs the script with DISPLAY set to a private server.
run_in_xvfb() {
    # A random first display number keeps parallel runs from racing for the same one.
    xvfb-run -a -n $((100 + RANDOM % 800)) -s "-screen 0 640x480x24 -nolisten tcp" "$@"
}

# ensure_private_xvfb "$0" "$@": re-runs the calling script inside a
# private Xvfb and ends with its status, unless it already runs in one.
ensure_private_xvfb() {
    if [ "${QF_IN_XVFB:-}" = 1 ] && [ -n "${DISPLAY:-}" ]; then return 0; fi
    QF_IN_XVFB=1 run_in_xvfb "$@"
    exit $?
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

# dismiss_message_box CAPTION: clicks the OK button of the message box with
# that caption, as a person would.
dismiss_message_box() {
    local caption=$1 line geometry width height x y
    for _ in $(seq 1 50); do
        line=$(xwininfo -root -tree 2>/dev/null | grep "\"$caption\": ()" | head -1)
        [ -n "$line" ] && break
        sleep 0.1
    done
    [ -n "$line" ] || return 1
    geometry=$(echo "$line" | grep -o '[0-9]*x[0-9]*+[0-9]*+[0-9]*' | head -1)
    width=${geometry%%x*}
    height=$(echo "$geometry" | cut -dx -f2 | cut -d+ -f1)
    x=$(echo "$geometry" | cut -d+ -f2)
    y=$(echo "$geometry" | cut -d+ -f3)
    # The OK button sits centred near the bottom of the box.
    xdotool mousemove $((x + width / 2)) $((y + height - 28)) click 1
}

# wait_exit PID SECONDS: the process's exit status, or fails when it is
# still running after that long.
wait_exit() {
    local pid=$1 seconds=$2
    for _ in $(seq 1 $((seconds * 10))); do
        kill -0 "$pid" 2>/dev/null || break
        sleep 0.1
    done
    if kill -0 "$pid" 2>/dev/null; then
        kill -9 "$pid"
        fail "still running ${seconds} s after Escape"
    fi
    wait "$pid"
}
