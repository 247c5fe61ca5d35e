#!/bin/bash
# build-web.sh [DIR]: builds the browser pages into DIR (default build-web/):
# DIR/quillfen.html (the presentation) and DIR/player.html (the player),
# each one file with its WebAssembly and data inside. Installs Debian's
# emscripten when it is missing. The generators run natively first, in DIR/host.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
out=${1:-$root/build-web}
"$root/scripts/install-deps.sh" --with-web
jobs=$(nproc)
# emscripten's tools are Node programs that need Debian's Node modules
# (acorn); a node from elsewhere on the path does not look there.
export NODE_PATH=${NODE_PATH:+$NODE_PATH:}/usr/share/nodejs

cmake -S "$root" -B "$out/host" -G Ninja -DCMAKE_BUILD_TYPE=Release -DQUILLFEN_TESTS=OFF -DQUILLFEN_BENCH=OFF >/dev/null
cmake --build "$out/host" --target qf_assets -j "$jobs"

emcmake cmake -S "$root" -B "$out" -G Ninja -DCMAKE_BUILD_TYPE=Release -DQF_HOST_ASSETS="$out/host/assets" >/dev/null
cmake --build "$out" -j "$jobs"
