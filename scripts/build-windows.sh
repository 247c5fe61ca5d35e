#!/bin/bash
# build-windows.sh [DIR]: cross-builds quillfen.exe and quillfen-xm.exe for
# 64-bit Windows into DIR (default build-windows/), each statically linked so
# it runs alone. Installs the cross compiler and Wine (for the tests) when
# they are missing. The generators run natively first, in DIR/host.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
out=${1:-$root/build-windows}
"$root/scripts/install-deps.sh" --with-windows
jobs=$(nproc)

cmake -S "$root" -B "$out/host" -G Ninja -DCMAKE_BUILD_TYPE=Release -DQUILLFEN_TESTS=OFF -DQUILLFEN_BENCH=OFF >/dev/null
cmake --build "$out/host" --target qf_assets -j "$jobs"

cmake -S "$root" -B "$out" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64-x86_64.cmake" -DQF_HOST_ASSETS="$out/host/assets" >/dev/null
cmake --build "$out" -j "$jobs"
