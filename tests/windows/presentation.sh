#!/bin/bash
# quillfen.exe under Xvfb and Wine, on Wine's Direct3D 8 and its WinMM:
#  - with a sound device (ALSA's file plugin on its null device, so Wine's
#    sound lands in a file): band, scene and text on screen, Escape exits 0,
#    and what the device was given equals the offline render;
#  - with no sound device: the box "Error during initialization of sound
#    output" appears, is answered, the run goes on silently, Escape exits 0.
# Wine's picture is checked with the Linux checks: the band texel for texel,
# a lit moving scene, the scroller's tint; its rasteriser differs from
# Mesa's only in detail (edges, sprite placement within a pixel), which
# those checks' tolerances cover.
set -u
here=$(cd "$(dirname "$0")" && pwd)
source "$here/wine_lib.sh"
ensure_private_xvfb "$0" "$@"
windows=$1
linux_xm=$2
audio_check=$3
image_check=$4
out=$5
require_windows_build "$windows"
start_wine "$out"
wait_for_display || fail "the X server did not answer"

echo "== command line"
version=$(wine "$windows/quillfen.exe" --version 2>/dev/null | tr -d '\r')
grep -Eq "^quillfen [0-9]+\.[0-9]+\.[0-9]+$" <<<"$version" || fail "--version: '$version'"
status=0
error=$(wine "$windows/quillfen.exe" --window 2>&1 >/dev/null) || status=$?
[ "$status" = 2 ] && grep -q -- "--window is not available" <<<"$error" || fail "--window: status $status, '$error'"

echo "== with a sound device"
raw="$out/played.raw"
rm -f "$raw"
alsa_config_to_file "$out/home_sound" "$raw"
HOME="$out/home_sound" wine "$windows/quillfen.exe" >"$out/sound_run.log" 2>&1 &
pid=$!
wait_for_presentation "$pid" || fail "no full-screen window: $(grep -v ALSA "$out/sound_run.log" | tail -3)"
wine_box_open && fail "a box appeared although a sound device was there"
# Wine's first frames come late on a busy machine: the band gets ten tries.
band_shown=0
for try in 1 2 3 4 5 6 7 8 9 10; do
    sleep 1
    import -window root "$out/band.png" || fail "screenshot failed"
    if "$image_check" band "$out/band.png"; then band_shown=1; break; fi
done
[ "$band_shown" = 1 ] || fail "the band is not on screen as the picture says"
import -window root "$out/scene_a.png" || fail "screenshot failed"
sleep 1
import -window root "$out/scene_b.png" || fail "screenshot failed"
"$image_check" scene "$out/scene_a.png" "$out/scene_b.png" || fail "no lit, moving scene below the band"
sleep 5
import -window root "$out/text.png" || fail "screenshot failed"
"$image_check" text "$out/text.png" 208 480 300 || fail "no scroll text in its tint"
kill -0 "$pid" || fail "the presentation ended before Escape"
press_escape
status=0
wait_exit "$pid" 10 || status=$?
[ "$status" = 0 ] || fail "exit status $status after Escape"
[ -s "$raw" ] || fail "the sound device was given nothing"
# ALSA's null device takes sound three to four times faster than it plays.
# The presentation mixes into its looping buffer just ahead of the play
# position, as a real device needs; at that pace, on a loaded machine, it
# can fall behind, so its first 5 s must match the render and the rest is
# reported (quillfen-xm.exe play, which queues whole buffers, is compared
# over all it played in windows.xm_same_bytes).
seconds=$(($(stat -c %s "$raw") / 176400))
[ "$seconds" -ge 5 ] || fail "only $seconds s of sound reached the device"
"$linux_xm" render --embedded -o "$out/render.wav" --seconds $((seconds + 1)) 2>/dev/null || fail "render failed"
"$audio_check" starts "$raw" "$out/render.wav" 5 || fail "what Wine played differs from the offline render"
echo "sound: $seconds s reached the device"

echo "== without a sound device"
alsa_config_without_device "$out/home_silent"
HOME="$out/home_silent" WINEDEBUG=-all,trace+msgbox wine "$windows/quillfen.exe" >"$out/silent_run.log" 2>&1 &
pid=$!
answer_wine_box || fail "no message box appeared: $(grep -v ALSA "$out/silent_run.log" | tail -3)"
grep -q 'L"Error during initialization of sound output"' "$out/silent_run.log" || fail "the box did not say the sound failed"
wait_for_presentation "$pid" || fail "no full-screen window after the box"
sleep 2
wine_box_open && fail "the box is still open after it was answered"
kill -0 "$pid" || fail "the presentation ended after the box"
import -window root "$out/silent_a.png" || fail "screenshot failed"
sleep 1
import -window root "$out/silent_b.png" || fail "screenshot failed"
"$image_check" scene "$out/silent_a.png" "$out/silent_b.png" || fail "no lit, moving scene after the box"
press_escape
status=0
wait_exit "$pid" 10 || status=$?
[ "$status" = 0 ] || fail "exit status $status after Escape"
echo "PASS"
