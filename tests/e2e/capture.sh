#!/bin/bash
# quillfen-capture as a user runs it, with no display at all: deterministic
# output, the right lengths, the same sound as the offline render, frames
# that show the presentation, and clear errors.
set -u
here=$(cd "$(dirname "$0")" && pwd)
source "$here/lib.sh"
capture=$1
xm=$2
image_check=$3
out=$4
rm -rf "$out"
mkdir -p "$out"
unset DISPLAY WAYLAND_DISPLAY

"$capture" -o "$out/a" --seconds 1 --fps 30 2>"$out/a.log" || fail "capture failed: $(cat "$out/a.log")"
"$capture" -o "$out/b" --seconds 1 --fps 30 2>/dev/null || fail "second capture failed"
diff -r "$out/a" "$out/b" >/dev/null || fail "two captures with the same arguments differ"
[ "$(ls "$out/a" | grep -c '^frame_.*\.png$')" = 30 ] || fail "1 s at 30 fps is not 30 frames"
[ "$(stat -c %s "$out/a/audio.wav")" = $((44 + 44100 * 4)) ] || fail "audio.wav is not 1 s long"
"$xm" render --embedded -o "$out/render.wav" --seconds 1 2>/dev/null
cmp -s "$out/a/audio.wav" "$out/render.wav" || fail "audio.wav differs from quillfen-xm render --embedded"
grep -q "wrote 30 frames" "$out/a.log" || fail "no final line saying what was written"

"$capture" -o "$out/long" --seconds 9 --fps 5 2>/dev/null || fail "the 9 s capture failed"
"$image_check" band "$out/long/frame_00005.png" || fail "no band at 1 s"
"$image_check" scene "$out/long/frame_00005.png" "$out/long/frame_00010.png" || fail "no moving scene at 1-2 s"
"$image_check" text "$out/long/frame_00040.png" 208 480 300 || fail "no scroll text at 8 s"

# Video sizes: the picture at the largest 4:3 size inside, centred on black.
"$capture" -o "$out/hd" --seconds 1 --fps 4 --size 1920x1080 2>/dev/null || fail "the 1920x1080 capture failed"
"$capture" -o "$out/hd2" --seconds 1 --fps 4 --size 1920x1080 2>/dev/null || fail "the second 1920x1080 capture failed"
diff -r "$out/hd" "$out/hd2" >/dev/null || fail "two 1920x1080 captures with the same arguments differ"
[ "$(identify -format '%wx%h' "$out/hd/frame_00003.png")" = 1920x1080 ] || fail "frames are not 1920x1080"
"$image_check" pillarbox "$out/hd/frame_00003.png" || fail "the 1920x1080 picture is not centred on black"
"$image_check" band "$out/hd/frame_00003.png" || fail "no band at the top of the 1920x1080 picture"
for size in 600x400 1920 x1080 1920x 0x0 -640x480 1e3x900 9000x480 nanxnan; do
    "$capture" -o "$out/bad" --size "$size" >/dev/null 2>&1; [ $? = 2 ] || fail "--size $size is not a usage error"
done

"$capture" --seconds 1 >/dev/null 2>&1; [ $? = 2 ] || fail "no -o is not a usage error"
"$capture" -o "$out/c" --fps 0 >/dev/null 2>&1; [ $? = 2 ] || fail "--fps 0 is not a usage error"
"$capture" -o /proc/quillfen-capture-test >/dev/null 2>&1; [ $? = 1 ] || fail "an unwritable folder is not status 1"
if command -v ffmpeg >/dev/null; then
    "$capture" -o "$out/v" --seconds 1 --video "$out/v.mp4" 2>/dev/null && [ -s "$out/v.mp4" ] || fail "no video"
else
    "$capture" -o "$out/v" --seconds 1 --video "$out/v.mp4" 2>"$out/v.log"; status=$?
    [ "$status" = 1 ] && grep -q "ffmpeg is not installed" "$out/v.log" || fail "missing ffmpeg not reported"
    [ -f "$out/v/audio.wav" ] || fail "frames and sound not kept without ffmpeg"
fi
echo "PASS"
