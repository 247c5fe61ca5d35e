#!/bin/bash
# Builds Quillfen and runs the presentation. Escape ends it.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/install-deps.sh"
"$root/scripts/build.sh" "$root/build"
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
    echo "No display here (DISPLAY is not set). To watch the presentation on a virtual one:" >&2
    echo "  xvfb-run -a -s '-screen 0 640x480x24' $root/build/quillfen" >&2
    exit 1
fi
exec "$root/build/quillfen"
