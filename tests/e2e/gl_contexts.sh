#!/bin/bash
# The picture on both kinds of OpenGL context: quillfen-capture on an
# OpenGL 3.3 core context and on OpenGL ES 3.0 (QUILLFEN_GL=core, es) gives
# the same frames at 640x480 and at 1920x1080 (a multisampled 1440x1080
# picture), several times through the presentation, each run naming its
# context; a frame of the fixed-function device that came before the
# shaders is still drawn alike; an unknown QUILLFEN_GL is refused.
set -u
here=$(cd "$(dirname "$0")" && pwd)
source "$here/lib.sh"
capture=$1
image_check=$2
out=$3
rm -rf "$out"
mkdir -p "$out"
unset DISPLAY WAYLAND_DISPLAY

# Core and ES run the same shaders on the same rasteriser: they may differ
# only in rounding, on a handful of pixels.
max_mean=0.02
max_share=0.0001
for kind in core es; do
    QUILLFEN_GL=$kind "$capture" -o "$out/$kind" --seconds 12 --fps 1 2>"$out/$kind.log" ||
        fail "the capture on $kind failed: $(tail -2 "$out/$kind.log")"
    QUILLFEN_GL=$kind "$capture" -o "$out/${kind}_hd" --seconds 9 --fps 1 --size 1920x1080 2>/dev/null ||
        fail "the 1920x1080 capture on $kind failed"
done
grep -q "drawing on an OpenGL 3.3 core context" "$out/core.log" || fail "the core run does not name its context"
grep -q "drawing on an OpenGL ES 3.0 context" "$out/es.log" || fail "the ES run does not name its context"
for frame in 00001 00005 00011; do
    "$image_check" close "$out/core/frame_$frame.png" "$out/es/frame_$frame.png" "$max_mean" "$max_share" ||
        fail "core and ES draw frame $frame differently"
done
"$image_check" band "$out/es/frame_00001.png" || fail "no band on ES"
"$image_check" scene "$out/es/frame_00001.png" "$out/es/frame_00005.png" || fail "no moving scene on ES"
for frame in 00001 00004 00008; do
    "$image_check" close "$out/core_hd/frame_$frame.png" "$out/es_hd/frame_$frame.png" "$max_mean" "$max_share" ||
        fail "core and ES draw the 1920x1080 frame $frame differently"
done
"$image_check" pillarbox "$out/es_hd/frame_00004.png" || fail "the 1920x1080 picture on ES is not centred on black"

# 4.5 s into the presentation (seed 1) as the fixed-function OpenGL device
# drew it: a few pixels of sprite edges may move by a level, or one sprite
# edge by more.
"$capture" -o "$out/then" --seconds 5 --fps 2 2>/dev/null || fail "the capture for the earlier frame failed"
"$image_check" close "$here/fixtures/fixed_function_4500ms_seed1.png" "$out/then/frame_00009.png" 0.01 0.00002 ||
    fail "the frame at 4.5 s moved from the fixed-function device's"

QUILLFEN_GL=gles2 "$capture" -o "$out/bad" --seconds 1 2>"$out/bad.log"
[ $? = 1 ] || fail "an unknown QUILLFEN_GL is not refused with status 1"
grep -q "QUILLFEN_GL=gles2 is neither core nor es" "$out/bad.log" || fail "an unknown QUILLFEN_GL is not named"
echo "PASS"
