#!/bin/bash
# Starts the presentation under Xvfb, checks its full-screen window, saves a
# screenshot, presses Escape and expects a clean exit.
set -u
here=$(cd "$(dirname "$0")" && pwd)
if [ -z "${DISPLAY:-}" ] || [ "${QF_IN_XVFB:-}" != 1 ]; then
    source "$here/lib.sh"
    QF_IN_XVFB=1 run_in_xvfb "$0" "$@"
    exit $?
fi
source "$here/lib.sh"
binary=$1
out=$2
mkdir -p "$out"

wait_for_display || fail "the X server did not answer"
"$binary" 2>"$out/window_stderr.txt" &
pid=$!
wait_for_window "$pid" || fail "no window appeared: $(cat "$out/window_stderr.txt")"
sleep 1
window=$(xdotool search --pid "$pid" --onlyvisible | head -1)
geometry=$(xdotool getwindowgeometry "$window")
echo "$geometry"
echo "$geometry" | grep -q "Geometry: 640x480" || fail "window is not 640x480: $geometry"
import -window root "$out/window.png" || fail "screenshot failed"
kill -0 "$pid" || fail "presentation ended before Escape"
xdotool key Escape
status=0
wait "$pid" || status=$?
[ "$status" = 0 ] || fail "exit status $status after Escape"
echo "PASS: window shown, screenshot at $out/window.png, Escape exits 0"
