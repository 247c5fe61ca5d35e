#!/bin/bash
# Without any display the presentation reports the video failure and ends with 255.
set -u
binary=$1
stderr=$(env -u DISPLAY -u WAYLAND_DISPLAY "$binary" 2>&1 >/dev/null)
status=$?
echo "$stderr"
[ "$status" = 255 ] || { echo "FAIL: exit status $status, expected 255"; exit 1; }
echo "$stderr" | grep -q "Video Init Trouble" || { echo "FAIL: no 'Video Init Trouble' on stderr"; exit 1; }
echo "PASS"
