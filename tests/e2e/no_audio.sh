#!/bin/bash
# With an audio driver that cannot open: one box (its text on stderr too),
# the presentation runs on silently, and Escape still exits 0.
set -u
here=$(cd "$(dirname "$0")" && pwd)
source "$here/lib.sh"
ensure_private_xvfb "$0" "$@"
binary=$1
out=$2
mkdir -p "$out"

wait_for_display || fail "the X server did not answer"
SDL_AUDIODRIVER=no_such_driver "$binary" 2>"$out/no_audio_stderr.txt" &
pid=$!
answer_message_box Quillfen || fail "no message box appeared"
grep -q "Error during initialization of sound output" "$out/no_audio_stderr.txt" || fail "box text not on stderr"
wait_for_window "$pid" || fail "no presentation window after the box"
sleep 1
kill -0 "$pid" || fail "presentation ended after the box"
[ -z "$(message_box_line Quillfen)" ] || fail "the box is still open after it was answered"
xdotool key Escape
status=0
wait_exit "$pid" 10 || status=$?
[ "$status" = 0 ] || fail "exit status $status"
echo "PASS"
