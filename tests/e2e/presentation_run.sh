#!/bin/bash
# A full run of the presentation under Xvfb: start, a few seconds of frames
# and sound, Escape, exit 0. In the sanitizer build this is the run that
# must end with nothing leaked of ours (system libraries are suppressed).
set -u
here=$(cd "$(dirname "$0")" && pwd)
source "$here/lib.sh"
ensure_private_xvfb "$0" "$@"
binary=$1
out=$2
mkdir -p "$out"
export ASAN_OPTIONS=detect_leaks=1
export LSAN_OPTIONS="suppressions=$here/lsan_third_party.supp:print_suppressions=0"
wait_for_display || fail "the X server did not answer"
SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE="$out/run.raw" "$binary" 2>"$out/run_stderr.txt" &
pid=$!
wait_for_window "$pid" || fail "no window appeared: $(cat "$out/run_stderr.txt")"
sleep 5
xdotool key Escape
status=0
wait_exit "$pid" 30 || status=$?
grep -q "LeakSanitizer" "$out/run_stderr.txt" && fail "leaks: $(grep -A8 'leak of' "$out/run_stderr.txt" | head -20)"
[ "$status" = 0 ] || fail "exit status $status: $(tail -5 "$out/run_stderr.txt")"
echo "PASS"
