#!/bin/bash
# The same frame from both toolkits side by side: frame 90 at 60 frames a
# second (1.5 s), particle seed 1, from the Linux build's offline capture
# (OpenGL) and from quillfen.exe on Wine's Direct3D 8, whose counter is held
# at that frame by QUILLFEN_TEST_CLOCK. Prints the difference overall, in
# the band and in the scene, and fails beyond rasterisation detail: a mean
# of MAX_MEAN levels (default 2.2) or MAX_SHARE of the pixels (default 0.17%)
# off by more than 48 levels, in the whole or in either part (measured: 1.57
# and 0.08% overall, 2.06 and 0.14% in the scene, from the fixed-function
# device and from the shaders alike).
set -u
here=$(cd "$(dirname "$0")" && pwd)
source "$here/wine_lib.sh"
ensure_private_xvfb "$0" "$@"
windows=$1
capture=$2
image_check=$3
out=$4
max_mean=${5:-2.2}
max_share=${6:-0.0017}
require_windows_build "$windows"
start_wine "$out"
wait_for_display || fail "the X server did not answer"

frame=90
rm -rf "$out/capture"
"$capture" -o "$out/capture" --fps 60 --seconds "$(awk -v f=$frame 'BEGIN { printf "%.6f", (f + 1) / 60 }')" --seed 1 2>"$out/capture.log" ||
    fail "the capture failed: $(tail -2 "$out/capture.log")"
linux_shot=$(printf '%s/capture/frame_%05d.png' "$out" "$frame")
[ -f "$linux_shot" ] || fail "the capture has no frame $frame"

# Sound goes nowhere, so no box stands in front of the picture.
alsa_config_to_file "$out/home" /dev/null
HOME="$out/home" QUILLFEN_TEST_CLOCK="60,1,$frame" wine "$windows/quillfen.exe" >"$out/run.log" 2>&1 &
pid=$!
wait_for_presentation "$pid" || fail "no full-screen window: $(grep -v ALSA "$out/run.log" | tail -3)"
# The picture is held once the counter reaches the frame: two shots a second
# apart, with the band on screen, must agree.
held=0
for attempt in $(seq 1 30); do
    sleep 1
    import -window root "$out/wine_a.png" || fail "screenshot failed"
    sleep 1
    import -window root "$out/wine_b.png" || fail "screenshot failed"
    if "$image_check" band "$out/wine_a.png" >/dev/null &&
        cmp -s <(convert "$out/wine_a.png" rgb:-) <(convert "$out/wine_b.png" rgb:-); then
        held=1
        break
    fi
done
[ "$held" = 1 ] || fail "the picture did not hold still at frame $frame"
press_escape
status=0
wait_exit "$pid" 10 || status=$?
[ "$status" = 0 ] || fail "exit status $status after Escape"
convert "$out/wine_a.png" "$linux_shot" +append "$out/side_by_side.png"
"$image_check" same "$out/wine_a.png" "$linux_shot" "$max_mean" "$max_share" ||
    fail "Wine's Direct3D 8 and our OpenGL toolkit draw frame $frame differently (side by side: $out/side_by_side.png)"
echo "PASS: side by side in $out/side_by_side.png"
