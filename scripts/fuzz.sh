#!/bin/bash
# fuzz.sh [SECONDS]: builds the four libFuzzer targets (clang, ASan, UBSan)
# and runs each for SECONDS (default 15), after replaying the kept crash
# inputs through all of them. Exits 1, with the input kept in build-fuzz/,
# when a target finds a fault.
#   xm_fuzz       raw bytes as an XM image: load, two seconds of play, free
#   xm_load_fuzz  raw bytes through the loader alone
#   xm_song_fuzz  bytes describing a valid song, played a few hundred ticks
#   xm_api_fuzz   call sequences on the library's C API
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
seconds=${1:-15}
fuzz="$root/build-fuzz"
CC=clang CXX=clang++ cmake -S "$root" -B "$fuzz" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQUILLFEN_FUZZ=ON \
    -DQUILLFEN_TESTS=OFF -DQUILLFEN_BENCH=OFF >/dev/null
cmake --build "$fuzz" --target xm_fuzz xm_load_fuzz xm_song_fuzz xm_api_fuzz write_seeds make_song
mkdir -p "$fuzz/corpus" "$fuzz/corpus_song" "$fuzz/corpus_api"
"$fuzz/write_seeds" "$fuzz/corpus"
"$fuzz/make_song" "$fuzz/corpus/song.xm"
cp "${HOME:-/nonexistent}"/.cache/quillfen/songs/xm/*.xm "$fuzz/corpus/" 2>/dev/null || true
regressions=("$root"/tests/music/regressions/*)

for target in xm_fuzz xm_load_fuzz xm_song_fuzz xm_api_fuzz; do
    case $target in
        xm_song_fuzz) corpus="$fuzz/corpus_song"; max_len=4096 ;;
        xm_api_fuzz) corpus="$fuzz/corpus_api"; max_len=4096 ;;
        *) corpus="$fuzz/corpus"; max_len=300000 ;;
    esac
    log="$fuzz/$target.log"
    if ! "$fuzz/$target" "${regressions[@]}" >"$log" 2>&1 ||
        ! "$fuzz/$target" -max_total_time="$seconds" -rss_limit_mb=2048 -max_len=$max_len \
            -artifact_prefix="$fuzz/$target-" -print_final_stats=1 "$corpus" >>"$log" 2>&1; then
        tail -40 "$log" >&2
        echo "fuzzing $target found a fault; the input is in $fuzz/" >&2
        exit 1
    fi
    runs=$(grep -a "^stat::number_of_executed_units" "$log" | awk '{print $2}')
    echo "$target: $runs inputs in ${seconds} s, $(grep -a -o 'cov: [0-9]*' "$log" | tail -1)" >&2
done
