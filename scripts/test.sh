#!/bin/bash
# Builds Quillfen and runs the whole test suite: the Windows build, the
# browser build and the normal build (unit and end-to-end tests, the Windows
# programs under Wine, the pages in headless Chromium),
# then the unit tests again under ASan+UBSan and TSan.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
# clang builds the fuzz targets; MinGW-w64 and Wine make and run the Windows
# build; emscripten makes the browser pages, which headless Chromium tests.
"$root/scripts/install-deps.sh" --with-clang --with-windows --with-web
"$root/scripts/check-test-programs.sh"
jobs=$(nproc)

echo "== Windows build (tested under Wine with the rest)" >&2
"$root/scripts/build-windows.sh" "$root/build-windows"

echo "== browser build (tested in headless Chromium with the rest)" >&2
"$root/scripts/build-web.sh" "$root/build-web"

echo "== build" >&2
"$root/scripts/build.sh" "$root/build" -DQF_WINDOWS_DIR="$root/build-windows" -DQF_WEB_DIR="$root/build-web"
# The ten-minute soak (label soak) runs on its own: ctest -L soak.
(cd "$root/build" && ctest --output-on-failure -j "$jobs" -LE soak)

echo "== fuzzing: four targets, 15 s each (libFuzzer, ASan, UBSan)" >&2
"$root/scripts/fuzz.sh" 15

echo "== ASan+UBSan build" >&2
"$root/scripts/build.sh" "$root/build-asan" -DQUILLFEN_ASAN=ON -DQUILLFEN_BENCH=OFF
(cd "$root/build-asan" && ctest --output-on-failure -j "$jobs" -L 'unit|whole_run')

echo "== TSan build" >&2
"$root/scripts/build.sh" "$root/build-tsan" -DQUILLFEN_TSAN=ON -DQUILLFEN_BENCH=OFF
(cd "$root/build-tsan" && ctest --output-on-failure -j "$jobs" -L unit)
