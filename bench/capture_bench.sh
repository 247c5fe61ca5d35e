#!/bin/bash
# capture_bench.sh [BUILD_DIR] [SECONDS]: times quillfen-capture at 640x480
# and at 1920x1080 (a 1440x1080 picture, pillarboxed), SECONDS of the
# presentation at 60 frames a second each (default 4), and prints the frames
# per second of each from the tool's own report. The frames go to a
# temporary folder that is removed afterwards.
set -euo pipefail
build=${1:-$(cd "$(dirname "$0")/.." && pwd)/build}
seconds=${2:-4}
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
for size in 640x480 1920x1080; do
    report=$("$build/quillfen-capture" -o "$out/$size" --seconds "$seconds" --fps 60 --size "$size" 2>&1 | tail -1)
    frames=$(sed -n 's/.*wrote \([0-9]*\) frames.* in \([0-9.]*\) s$/\1/p' <<<"$report")
    took=$(sed -n 's/.*wrote \([0-9]*\) frames.* in \([0-9.]*\) s$/\2/p' <<<"$report")
    [ -n "$frames" ] || { echo "capture at $size failed: $report" >&2; exit 1; }
    awk -v size="$size" -v f="$frames" -v s="$took" 'BEGIN { printf "%-10s %d frames in %.1f s: %.1f frames per second\n", size, f, s, f / s }'
    rm -rf "${out:?}/$size"
done
