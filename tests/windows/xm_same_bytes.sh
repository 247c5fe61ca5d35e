#!/bin/bash
# quillfen-xm.exe under Wine renders the same bytes as the Linux build: the
# embedded song and the Debian test songs, one pass each at 44100 Hz, and
# the embedded song at 22050 Hz, as 32-bit float, to standard output and on
# every mixer path. The mixer's output must not depend on the compiler or
# the operating system. quillfen-xm.exe play gives Wine's WinMM the same
# bytes (ALSA's file plugin catches them).
set -u
here=$(cd "$(dirname "$0")" && pwd)
source "$here/wine_lib.sh"
linux_xm=$1
windows=$2
songs=$3
audio_check=$4
out=$5
require_windows_build "$windows"
start_wine "$out"
exe="$windows/quillfen-xm.exe"

# same LABEL ARGS...: renders with both builds (the output path goes last)
# and compares the files byte for byte.
same() {
    local label=$1
    shift
    "$linux_xm" render "$@" -o "$out/linux.wav" 2>"$out/linux.log" || fail "$label: the Linux build failed: $(cat "$out/linux.log")"
    wine "$exe" render "$@" -o "$out/windows.wav" 2>"$out/windows.log" ||
        fail "$label: the Windows build failed: $(tail -3 "$out/windows.log")"
    cmp -s "$out/linux.wav" "$out/windows.wav" || fail "$label: the Windows build's bytes differ ($(cmp "$out/linux.wav" "$out/windows.wav" | head -1))"
    echo "same: $label ($(stat -c %s "$out/linux.wav") bytes)"
}

same "embedded song" --embedded --passes 1
same "embedded song at 22050 Hz" --embedded --passes 1 --rate 22050
same "embedded song as float" --embedded --seconds 20 --float
for path in avx512 avx2 portable; do
    QUILLFEN_MIXER=$path same "embedded song on the $path path" --embedded --seconds 20
done

# Standard output is binary on both, whatever bytes the sound holds.
"$linux_xm" render --embedded --seconds 5 -o - >"$out/linux.wav" 2>/dev/null
wine "$exe" render --embedded --seconds 5 -o - >"$out/windows.wav" 2>/dev/null
cmp -s "$out/linux.wav" "$out/windows.wav" || fail "render to standard output differs"
echo "same: embedded song on standard output"

count=0
for song in "$songs"/*.xm; do
    [ -f "$song" ] || continue
    same "$(basename "$song")" "$song" --passes 1
    count=$((count + 1))
done
[ "$count" -gt 0 ] || echo "note: no Debian test songs in $songs; only the embedded song was compared"

# The two builds describe a song alike (Windows ends its lines with CR LF).
"$linux_xm" info --embedded --instruments >"$out/linux.txt"
wine "$exe" info --embedded --instruments | tr -d '\r' >"$out/windows.txt"
diff "$out/linux.txt" "$out/windows.txt" >/dev/null || fail "info differs: $(diff "$out/linux.txt" "$out/windows.txt" | head -5)"
# Played through WinMM: all that reached the device equals the render.
alsa_config_to_file "$out/home" "$out/played.raw"
rm -f "$out/played.raw"
HOME="$out/home" wine "$exe" play --embedded --seconds 3 >/dev/null 2>"$out/play.log" || fail "play failed: $(grep -v ALSA "$out/play.log" | tail -3)"
seconds=$(($(stat -c %s "$out/played.raw") / 176400))
[ "$seconds" -ge 3 ] || fail "play gave the device only $seconds s"
"$linux_xm" render --embedded --seconds $((seconds + 1)) -o "$out/linux.wav" 2>/dev/null
"$audio_check" same "$out/played.raw" "$out/linux.wav" 3 || fail "what play gave WinMM differs from the render"
echo "PASS"
