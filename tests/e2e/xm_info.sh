#!/bin/bash
# quillfen-xm info as a user runs it: a good song, a file that is not a
# module, a missing file, wrong usage, --help.
set -u
xm=$1
writer=$2
out=$3
mkdir -p "$out"
source "$(dirname "$0")/lib.sh"

"$writer" "$out/test.xm" || fail "could not write the test song"
info=$("$xm" info "$out/test.xm") || fail "info failed on a good song"
echo "$info"
for line in "channels: 4" "orders: 4" "restart: 0" "patterns: 2" "instruments: 3" "samples: 3" \
            "frequency table: linear" "speed: 6" "tempo: 125" "length: 0:15" "profile: tracker"; do
    echo "$info" | grep -qx "$line" || fail "missing '$line'"
done
"$xm" info "$out/test.xm" --profile exact | grep -qx "profile: exact" || fail "--profile exact is not the profile info names"
"$xm" info "$out/test.xm" --profile amiga >/dev/null 2>&1; [ $? = 2 ] || fail "an unknown profile is not a usage error"

head -c 300 /dev/urandom > "$out/noise.bin"
err=$("$xm" info "$out/noise.bin" 2>&1 >/dev/null); status=$?
[ "$status" = 1 ] || fail "noise: status $status"
echo "$err" | grep -q "noise.bin" || fail "noise: message does not name the file: $err"

"$xm" info "$out" >/dev/null 2>&1; [ $? = 1 ] || fail "a directory: not status 1"

err=$("$xm" info "$out/missing.xm" 2>&1 >/dev/null); status=$?
[ "$status" = 1 ] || fail "missing file: status $status"
echo "$err" | grep -q "missing.xm" || fail "missing file: message does not name the file"

# Several songs: each printed, a blank line between them; one that cannot be
# read is reported on stderr, the others still printed, and the status is 1.
both=$("$xm" info "$out/test.xm" --embedded) || fail "info of two songs failed"
[ "$(grep -c "^file: " <<<"$both")" = 2 ] && grep -qx "file: $out/test.xm" <<<"$both" \
    && grep -qx "file: embedded song" <<<"$both" || fail "info A B did not print both: $both"
[ "$(grep -c "^$" <<<"$both")" = 1 ] && [ "$(grep -A1 "^$" <<<"$both" | tail -1)" = "file: embedded song" ] \
    || fail "the two songs are not apart by one blank line: $both"
three=$("$xm" info "$out/test.xm" "$out/noise.bin" --embedded 2>"$out/three.err"); status=$?
[ "$status" = 1 ] || fail "info with a file that is not a song among others: status $status"
[ "$three" = "$both" ] || fail "the songs around the failed one are not printed as without it: $three"
grep -q "noise.bin" "$out/three.err" || fail "the failed file's reason is not given: $(cat "$out/three.err")"
"$xm" info "$out/test.xm" --instruments "$out/test.xm" | grep -c "^instrument 1: " | grep -qx 2 \
    || fail "--instruments is not given for every song"

"$xm" info >/dev/null 2>&1; [ $? = 2 ] || fail "no file: not a usage error"
"$xm" frobnicate >/dev/null 2>&1; [ $? = 2 ] || fail "unknown command: not a usage error"
"$xm" --help | grep -q "info FILE" || fail "--help does not explain info"
echo "PASS (file)"

embedded=$("$xm" info --embedded) || fail "info --embedded failed"
length=$(echo "$embedded" | sed -n 's/^length: \([0-9]*\):\([0-9]*\).*/\1 \2/p')
[ -n "$length" ] || fail "info --embedded gives no length"
set -- $length
[ $(( $1 * 60 + 10#$2 )) -ge 90 ] || fail "the embedded song is shorter than 90 s: $embedded"
echo "$embedded" | grep -qx "frequency table: linear" || fail "the embedded song is not linear"
echo "$embedded" | grep -qx "profile: exact" || fail "the embedded song does not play in the exact profile"
"$xm" info --embedded --profile tracker | grep -qx "profile: tracker" || fail "--embedded --profile tracker is not tracker"
echo "PASS (embedded)"
