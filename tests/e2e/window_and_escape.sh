#!/bin/bash
# Starts the presentation under Xvfb with SDL's disk audio driver, checks its
# full-screen window, saves a screenshot, presses Escape and expects a clean
# exit; the sound it gave the device must equal the offline render of the
# embedded song.
set -u
here=$(cd "$(dirname "$0")" && pwd)
source "$here/lib.sh"
ensure_private_xvfb "$0" "$@"
binary=$1
xm=$2
check=$3
image_check=$4
out=$5
mkdir -p "$out"
rm -f "$out/presentation.raw"

wait_for_display || fail "the X server did not answer"
SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE="$out/presentation.raw" "$binary" 2>"$out/window_stderr.txt" &
pid=$!
wait_for_window "$pid" || fail "no window appeared: $(cat "$out/window_stderr.txt")"
sleep 1
import -window root "$out/first_second.png" || fail "screenshot failed"
"$image_check" band "$out/first_second.png" || fail "the band is not on screen as the picture says"
sleep 1
import -window root "$out/scene_a.png" || fail "screenshot failed"
sleep 1
import -window root "$out/scene_b.png" || fail "screenshot failed"
"$image_check" scene "$out/scene_a.png" "$out/scene_b.png" || fail "no lit, moving scene below the band"
sleep 5
import -window root "$out/text_8s.png" || fail "screenshot failed"
"$image_check" text "$out/text_8s.png" 208 480 300 || fail "no scroll text in its tint after 8 s"
# From about 11 s on, lines fade out above y = 200, over the band's hills and
# glow; a shot can fall between two lines, so three are taken.
fading=0
sleep 1.5
for shot in 1 2 3; do
    sleep 1.5
    import -window root "$out/text_fading_$shot.png" || fail "screenshot failed"
    "$image_check" text "$out/text_fading_$shot.png" 150 200 30 && fading=1
done
[ "$fading" = 1 ] || fail "no line fading out above y = 200 between 11 and 14 s"
window=$(xdotool search --pid "$pid" --onlyvisible | head -1)
geometry=$(xdotool getwindowgeometry "$window")
echo "$geometry"
echo "$geometry" | grep -q "Geometry: 640x480" || fail "window is not 640x480: $geometry"
import -window root "$out/window.png" || fail "screenshot failed"
kill -0 "$pid" || fail "presentation ended before Escape"
xdotool key Escape
status=0
wait_exit "$pid" 10 || status=$?
[ "$status" = 0 ] || fail "exit status $status after Escape"
grep -q "sound output" "$out/window_stderr.txt" && fail "the sound output did not open"
# QUILLFEN_GL=core or es asks for a kind of context, and the run says which it got.
case ${QUILLFEN_GL:-} in
    core) grep -q "drawing on an OpenGL 3.3 core context" "$out/window_stderr.txt" || fail "no core context named" ;;
    es) grep -q "drawing on an OpenGL ES 3.0 context" "$out/window_stderr.txt" || fail "no OpenGL ES context named" ;;
esac

"$xm" render --embedded -o "$out/embedded_10s.wav" --seconds 10 2>/dev/null || fail "render --embedded failed"
"$check" same "$out/presentation.raw" "$out/embedded_10s.wav" 2 || fail "the presentation's sound differs from the render"
echo "PASS: window shown, screenshot at $out/window.png, sound equals the render, Escape exits 0"
