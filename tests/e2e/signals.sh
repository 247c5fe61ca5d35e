#!/bin/bash
# Ctrl-C and SIGTERM during the presentation, quillfen-xm play and a capture:
# the same orderly end as Escape or q, then the exit status 128 + the
# signal, and no file left half written.
set -u
here=$(cd "$(dirname "$0")" && pwd)
source "$here/lib.sh"
ensure_private_xvfb "$0" "$@"
binary=$1
xm=$2
capture=$3
out=$4
rm -rf "$out"
mkdir -p "$out"
wait_for_display || fail "the X server did not answer"

# expect_status PID STATUS WHAT: the process ends within 5 s with that status.
expect_status() {
    local status=0
    wait_exit "$1" 5 || status=$?
    [ "$status" = "$2" ] || fail "$3: exit status $status, expected $2"
}

for signal in INT TERM; do
    number=$(kill -l "$signal")
    SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE="$out/presentation_$signal.raw" "$binary" 2>"$out/presentation_$signal.txt" &
    pid=$!
    wait_for_window "$pid" || fail "no window appeared: $(cat "$out/presentation_$signal.txt")"
    sleep 1
    kill -"$signal" "$pid"
    expect_status "$pid" $((128 + number)) "the presentation after SIG$signal"

    SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE="$out/play_$signal.raw" "$xm" play --embedded 2>/dev/null &
    pid=$!
    sleep 1
    kill -"$signal" "$pid"
    expect_status "$pid" $((128 + number)) "quillfen-xm play after SIG$signal"
done

env -u DISPLAY "$capture" -o "$out/capture" --seconds 60 --fps 30 2>"$out/capture.txt" &
pid=$!
for _ in $(seq 1 100); do
    [ -f "$out/capture/frame_00005.png" ] && break
    sleep 0.1
done
kill -INT "$pid"
expect_status "$pid" 130 "quillfen-capture after SIGINT"
grep -q "stopped by a signal" "$out/capture.txt" || fail "the capture did not say it was stopped"
ls "$out/capture" | grep -q '\.part$' && fail "a half-written frame was left"
frames=$(ls "$out/capture" | grep -c '^frame_.*\.png$')
[ "$frames" -ge 5 ] || fail "only $frames frames before the signal"
identify "$out/capture"/frame_*.png >/dev/null 2>&1 || fail "a frame left behind is not a whole picture"
size=$(stat -c %s "$out/capture/audio.wav")
[ "$(od -An -tu4 -j 40 -N4 "$out/capture/audio.wav" | tr -d ' ')" = $((size - 44)) ] || fail "audio.wav's header does not match its data"
echo "PASS: $frames frames kept"
