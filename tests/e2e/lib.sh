# Shared helpers for the end-to-end tests: run a command under a fresh Xvfb.
set -u

# run_in_xvfb SCRIPT...: runs the script with DISPLAY set to a private
# server of QF_SCREEN (default 640x480).
run_in_xvfb() {
    # A random first display number keeps parallel runs from racing for the
    # same one. Without -noreset the server starts over whenever its last
    # client leaves, and a program connecting in that moment (a window
    # manager after a check of the display) is turned away.
    xvfb-run -a -n $((100 + RANDOM % 800)) -s "-screen 0 ${QF_SCREEN:-640x480}x24 -nolisten tcp -noreset" "$@"
}

# ensure_private_xvfb "$0" "$@": re-runs the calling script inside a
# private Xvfb and ends with its status, unless it already runs in one.
# With QF_WM=openbox the server gets a window manager first, as a desktop has.
ensure_private_xvfb() {
    if [ "${QF_IN_XVFB:-}" = 1 ] && [ -n "${DISPLAY:-}" ]; then
        [ -n "${QF_WM:-}" ] && start_window_manager
        return 0
    fi
    QF_IN_XVFB=1 run_in_xvfb "$@"
    exit $?
}

# start_window_manager: starts QF_WM on this display and waits until it has
# taken the screen (it names itself on the root window); it ends with the server.
start_window_manager() {
    wait_for_display || fail "the X server did not answer"
    # On a fresh machine the window manager's first start builds the font
    # cache while windows wait to be mapped, for longer than any test waits;
    # fc-cache builds it in a moment (and does nothing once it is there).
    fc-cache >/dev/null 2>&1
    local log
    log=$(mktemp)
    "$QF_WM" >"$log" 2>&1 &
    # Generous: on a loaded machine a window manager can take many seconds to start.
    for _ in $(seq 1 600); do
        xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id" && return 0
        sleep 0.1
    done
    fail "the window manager $QF_WM did not start: $(head -5 "$log")"
}

fail() {
    echo "FAIL: $*" >&2
    exit 1
}

# wait_for_window NAME_PID: waits until the process has mapped a window.
wait_for_window() {
    local pid=$1
    for _ in $(seq 1 300); do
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

# message_box_line CAPTION: the box's line in the window tree, empty when
# no window has that title (a box's class is empty, unlike the presentation's).
message_box_line() {
    xwininfo -root -tree 2>/dev/null | grep "\"$1\": ()" | head -1
}

# wait_for_message_box CAPTION: waits until a box with that caption exists.
wait_for_message_box() {
    for _ in $(seq 1 100); do
        [ -n "$(message_box_line "$1")" ] && return 0
        sleep 0.1
    done
    return 1
}

# answer_message_box CAPTION: answers the box as a person at a desktop
# would: with Return, on whatever has the keyboard (a window manager gives it
# to the box), or by clicking OK on a bare server, where nothing moves the focus.
answer_message_box() {
    if [ -n "${QF_WM:-}" ]; then
        wait_for_message_box "$1" || return 1
        sleep 0.3
        xdotool key Return
    else
        dismiss_message_box "$1"
    fi
}

# dismiss_message_box CAPTION: clicks the OK button of the message box with
# that caption, as a person would.
dismiss_message_box() {
    local caption=$1 line geometry width height x y
    wait_for_message_box "$caption" || return 1
    line=$(message_box_line "$caption")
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

# A terminal program under tmux, each run in a fresh 120x30 terminal on a
# server of its own, with SDL's disk driver standing in for a sound card.
# Set tmux_name (a prefix) and tmux_sound (the file the sound goes to) first.
tmux_runs=0
tmux_session=""
tmux_stop() { [ -n "$tmux_session" ] && tmux -L "$tmux_session" kill-server 2>/dev/null; }
tmux_start() {  # tmux_start COMMAND
    tmux_stop
    tmux_runs=$((tmux_runs + 1))
    tmux_session="$tmux_name-$$-$tmux_runs"
    tmux -L "$tmux_session" new-session -d -x 120 -y 30 \
        "SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE=$tmux_sound $1; echo exit status \$?; sleep 30"
}
tmux_screen() { tmux -L "$tmux_session" capture-pane -p; }
tmux_keys() { tmux -L "$tmux_session" send-keys "$@"; sleep 0.4; }
