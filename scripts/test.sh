#!/bin/bash
# Builds Quillfen and runs the whole test suite: the normal build (unit and
# end-to-end tests), then the unit tests again under ASan+UBSan and TSan.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/install-deps.sh"
"$root/scripts/check-test-programs.sh"
jobs=$(nproc)

echo "== build" >&2
"$root/scripts/build.sh" "$root/build"
(cd "$root/build" && ctest --output-on-failure -j "$jobs")

if command -v clang++ >/dev/null; then
    echo "== fuzzing the XM loader and player for 60 s (libFuzzer, ASan, UBSan)" >&2
    fuzz="$root/build-fuzz"
    CC=clang CXX=clang++ cmake -S "$root" -B "$fuzz" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQUILLFEN_FUZZ=ON \
        -DQUILLFEN_TESTS=OFF -DQUILLFEN_BENCH=OFF >/dev/null
    cmake --build "$fuzz" --target xm_fuzz write_seeds make_song
    mkdir -p "$fuzz/corpus"
    "$fuzz/write_seeds" "$fuzz/corpus"
    "$fuzz/make_song" "$fuzz/corpus/song.xm"
    cp "${HOME:-/nonexistent}"/.cache/quillfen/songs/xm/*.xm "$fuzz/corpus/" 2>/dev/null || true
    if ! "$fuzz/xm_fuzz" -max_total_time=60 -rss_limit_mb=2048 -max_len=300000 -artifact_prefix="$fuzz/" \
        "$fuzz/corpus" >"$fuzz/fuzz.log" 2>&1; then
        tail -40 "$fuzz/fuzz.log" >&2
        echo "fuzzing found a fault; the input is in $fuzz/" >&2
        exit 1
    fi
    grep -a "^Done" "$fuzz/fuzz.log" >&2 || true
fi

echo "== ASan+UBSan build" >&2
"$root/scripts/build.sh" "$root/build-asan" -DQUILLFEN_ASAN=ON -DQUILLFEN_BENCH=OFF
(cd "$root/build-asan" && ctest --output-on-failure -j "$jobs" -L 'unit|whole_run')

echo "== TSan build" >&2
"$root/scripts/build.sh" "$root/build-tsan" -DQUILLFEN_TSAN=ON -DQUILLFEN_BENCH=OFF
(cd "$root/build-tsan" && ctest --output-on-failure -j "$jobs" -L unit)
