#!/bin/bash
# Builds Quillfen and runs the presentation; Escape ends it. Without a
# display it says so and records a 10-second capture instead.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/install-deps.sh"
# Only the presentation and, for machines without a display, the recorder:
# a first run should not wait for the tests and benchmarks.
QF_TARGETS="quillfen quillfen-capture" "$root/scripts/build.sh" "$root/build"
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
    out="$root/capture"
    echo "No display here (DISPLAY is not set): recording 10 seconds of the presentation instead." >&2
    "$root/build/quillfen-capture" -o "$out" --seconds 10
    echo "The frames (frame_00000.png ...) and the sound (audio.wav) are in $out." >&2
    echo "To watch it live on a virtual display: xvfb-run -a -s '-screen 0 640x480x24' $root/build/quillfen" >&2
    exit 0
fi
exec "$root/build/quillfen" "$@"
