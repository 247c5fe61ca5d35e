#!/bin/bash
# quillfen-xm render and play as a user runs them: renders hold sound, and
# what play gives the audio device (SDL's disk driver) equals the render.
set -u
xm=$1
writer=$2
check=$3
out=$4
songs=${5:-}
mkdir -p "$out"
source "$(dirname "$0")/lib.sh"

"$writer" "$out/test.xm" || fail "could not write the test song"
"$xm" render "$out/test.xm" -o "$out/test.wav" || fail "render failed"
"$check" stats "$out/test.wav" || fail "the render holds no sound"
"$xm" render "$out/test.xm" -o "$out/test_short.wav" --seconds 2.5 --rate 22050 || fail "render with options failed"
[ "$(stat -c %s "$out/test_short.wav")" = $((44 + 55125 * 4)) ] || fail "--seconds 2.5 at 22050 Hz is not 55125 frames"
"$xm" render "$out/test.xm" >/dev/null 2>&1; [ $? = 2 ] || fail "render without -o is not a usage error"
"$xm" render "$out/test.xm" -o "$out/x.wav" --rate 12 >/dev/null 2>&1; [ $? = 2 ] || fail "a bad rate is not a usage error"
"$xm" render "$out/test.xm" -o /nonexistent/dir/x.wav >/dev/null 2>&1; [ $? = 1 ] || fail "an unwritable output is not status 1"

if [ -n "$songs" ] && ls "$songs"/*.xm >/dev/null 2>&1; then
    for song in "$songs"/*.xm; do
        name=$(basename "$song" .xm)
        "$xm" render "$song" -o "$out/$name.wav" --seconds 20 2>/dev/null || fail "render of $name failed"
        "$check" stats "$out/$name.wav" || fail "$name renders silent"
    done
fi

# --start: the render from the start, from that frame on, byte for byte;
# with --passes the length is the rest of the passes; past them, refused.
pcm_from() { tail -c +$((45 + 4 * $2)) "$1"; }  # pcm_from WAV FRAME: the samples from FRAME on
"$xm" render "$out/test.xm" -o "$out/whole.wav" --passes 2 2>/dev/null || fail "render --passes 2 failed"
"$xm" render "$out/test.xm" -o - --passes 2 --start 1.5 2>/dev/null >"$out/from_start.wav" \
    || fail "render --start 1.5 failed"
cmp -s <(pcm_from "$out/whole.wav" 66150) <(pcm_from "$out/from_start.wav" 0) \
    || fail "render --start 1.5 is not the whole render from frame 66150"
"$xm" render "$out/test.xm" -o "$out/x.wav" --start 86000 >/dev/null 2>&1; [ $? = 2 ] \
    || fail "--start beyond the passes is not a usage error"
"$xm" render "$out/test.xm" -o "$out/x.wav" --start 1 --order 1 >/dev/null 2>&1; [ $? = 2 ] \
    || fail "--start with --order is not a usage error"

SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE="$out/device.raw" "$xm" play "$out/test.xm" --seconds 3 2>/dev/null \
    || fail "play failed"
"$xm" render "$out/test.xm" -o "$out/same_span.wav" --seconds 10 2>/dev/null
"$check" same "$out/device.raw" "$out/same_span.wav" 1.5 || fail "play gave the device other samples than render"

# The end of the song is heard: play keeps the device going until it has
# asked for two more periods (1024 frames each) after the last frame.
SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE="$out/end.raw" "$xm" play "$out/test.xm" --passes 1 --start 12 2>/dev/null \
    || fail "play --passes 1 --start 12 failed"
"$xm" render "$out/test.xm" -o "$out/end.wav" --passes 1 --start 12 2>/dev/null
end_frames=$(( ($(stat -c %s "$out/end.wav") - 44) / 4 ))
"$check" same "$out/end.raw" "$out/end.wav" "$(awk -v f="$end_frames" 'BEGIN { printf "%.6f", f / 44100 }')" \
    || fail "play did not give the device the whole end of the song"
[ "$(stat -c %s "$out/end.raw")" -ge $(((end_frames + 2048) * 4)) ] \
    || fail "play closed the device before it had taken the last frames on ($(stat -c %s "$out/end.raw") bytes)"

SDL_AUDIODRIVER=nosuchdriver "$xm" play "$out/test.xm" --seconds 1 >/dev/null 2>&1; [ $? = 1 ] \
    || fail "play without an audio device is not status 1"
echo "PASS"
