#!/bin/bash
# quillfen-xm's render options and info --instruments as users run them:
# passes, standard output, float samples, fades, muting, orders, and the
# usage errors of numbers and channels that do not fit.
set -u
here=$(cd "$(dirname "$0")" && pwd)
source "$here/lib.sh"
xm=$1
out=$2
rm -rf "$out"
mkdir -p "$out"

data_bytes() { echo $(( $(stat -c %s "$1") - 44 )); }
# u16/u32 LE at an offset of a file.
u16() { od -An -tu2 -j "$2" -N2 "$1" | tr -d ' '; }
u32() { od -An -tu4 -j "$2" -N4 "$1" | tr -d ' '; }

"$xm" render --embedded -o "$out/one.wav" 2>/dev/null || fail "one pass failed"
"$xm" render --embedded -o "$out/two.wav" --passes 2 2>/dev/null || fail "two passes failed"
one=$(data_bytes "$out/one.wav"); two=$(data_bytes "$out/two.wav")
# The embedded song restarts at order 2 of 12, so its second pass is shorter than the first.
[ "$two" -gt "$one" ] && [ "$two" -lt $((2 * one)) ] || fail "two passes are $two bytes against one pass's $one"
cmp -s -n "$one" <(tail -c +45 "$out/one.wav") <(tail -c +45 "$out/two.wav") || fail "two passes do not begin with the first"

"$xm" render --embedded -o - 2>/dev/null >"$out/stdout.wav" || fail "-o - failed"
cmp -s "$out/stdout.wav" "$out/one.wav" || fail "the WAV on standard output differs from the file"
"$xm" render --embedded -o - --seconds 1 2>/dev/null >"$out/second.wav" || fail "-o - --seconds 1 failed"
[ "$(u32 "$out/second.wav" 40)" = $((44100 * 4)) ] || fail "the streamed WAV's header does not give its length"
cmp -s <(tail -c +45 "$out/second.wav") <(tail -c +45 "$out/one.wav" | head -c $((44100 * 4))) \
    || fail "a second on standard output is not the first second of the file"

"$xm" render --embedded -o "$out/float.wav" --float --seconds 2 2>/dev/null || fail "--float failed"
[ "$(u16 "$out/float.wav" 20)" = 3 ] && [ "$(u16 "$out/float.wav" 34)" = 32 ] || fail "--float is not a 32-bit float WAV"
[ "$(u32 "$out/float.wav" 46)" = 88200 ] || fail "the float WAV's fact chunk does not count 88200 frames"
[ "$(stat -c %s "$out/float.wav")" = $((58 + 88200 * 8)) ] || fail "the float WAV is not 2 s of stereo floats"

"$xm" render --embedded -o "$out/fade.wav" --seconds 4 --fade 1 2>/dev/null || fail "--fade failed"
cmp -s -n $((3 * 44100 * 4)) <(tail -c +45 "$out/fade.wav") <(tail -c +45 "$out/one.wav") || fail "the fade starts early"
# The last ten frames are at most 10/44100 of full scale: below 8.
last=$(tail -c 40 "$out/fade.wav" | od -An -td2 -v | tr -s ' ' '\n' | awk 'NF { v = $1 < 0 ? -$1 : $1; if (v > m) m = v } END { print m + 0 }')
[ "$last" -lt 8 ] || fail "the faded end is not silent (peak $last)"

"$xm" render --embedded -o "$out/mute.wav" --seconds 5 --mute 1,2,3,4,5,6,7,8,9,10 2>/dev/null || fail "--mute failed"
loud=$(tail -c +45 "$out/mute.wav" | od -An -td2 -v | tr -s ' ' '\n' | awk 'NF && ($1 > 0 ? $1 : -$1) > 0 { n++ } END { print n + 0 }')
[ "$loud" = 0 ] || fail "all ten channels muted still sound ($loud samples)"
"$xm" render --embedded -o "$out/solo.wav" --seconds 5 --solo 1 2>/dev/null || fail "--solo failed"
cmp -s <(tail -c +45 "$out/solo.wav") <(tail -c +45 "$out/one.wav" | head -c $((5 * 44100 * 4))) && fail "--solo 1 changed nothing"
"$xm" render --embedded -o "$out/order.wav" --seconds 2 --order 3 2>/dev/null || fail "--order failed"
cmp -s <(tail -c +45 "$out/order.wav") <(tail -c +45 "$out/one.wav" | head -c $((2 * 44100 * 4))) && fail "--order 3 changed nothing"

info=$("$xm" info --embedded --instruments) || fail "info --instruments failed"
echo "$info" | grep -qx "instrument 1: kick" && echo "$info" | grep -q "^  sample 0:" || fail "no names: $info"
"$xm" --version | grep -Eq "^quillfen-xm [0-9.]+ \(mixer: (avx512|avx2|portable); profile: tracker for files, exact for --embedded\)$" \
    || fail "--version names no mixer or no profile"
QUILLFEN_MIXER=portable "$xm" info --embedded | grep -qx "mixer: portable" || fail "QUILLFEN_MIXER=portable is not used"

# Profiles: the embedded song plays in exact unless told otherwise.
"$xm" render --embedded -o "$out/exact.wav" --seconds 3 --profile exact 2>/dev/null || fail "--profile exact failed"
cmp -s <(tail -c +45 "$out/exact.wav") <(tail -c +45 "$out/one.wav" | head -c $((3 * 44100 * 4))) \
    || fail "--embedded does not play in the exact profile by default"
"$xm" render --embedded -o "$out/tracker.wav" --seconds 3 --profile tracker 2>/dev/null || fail "--profile tracker failed"
cmp -s "$out/tracker.wav" "$out/exact.wav" && fail "--profile tracker plays as exact"

# Stereo separation: 100 is the song as written, byte for byte; 0 gives both
# channels the same samples, with the sound still there; 200 is wider.
"$xm" render --embedded -o "$out/stereo100.wav" --stereo 100 2>/dev/null || fail "--stereo 100 failed"
cmp -s "$out/stereo100.wav" "$out/one.wav" || fail "--stereo 100 is not the render without it"
"$xm" render --embedded -o "$out/mono.wav" --seconds 5 --stereo 0 2>/dev/null || fail "--stereo 0 failed"
frames() { tail -c +45 "$1" | od -An -td2 -v -w4; }
[ "$(frames "$out/mono.wav" | awk '$1 != $2 { n++ } END { print n + 0 }')" = 0 ] || fail "--stereo 0 left the channels unequal"
[ "$(frames "$out/mono.wav" | awk '($1 > 0 ? $1 : -$1) > 1000 { n++ } END { print n + 0 }')" -gt 1000 ] \
    || fail "--stereo 0 lost the sound"
[ "$(frames "$out/one.wav" | head -$((5 * 44100)) | awk '$1 != $2 { n++ } END { print n + 0 }')" -gt 1000 ] \
    || fail "the embedded song is not stereo, so --stereo shows nothing"
"$xm" render --embedded -o "$out/wide.wav" --seconds 5 --stereo 200 --float 2>/dev/null || fail "--stereo 200 failed"
"$xm" render --embedded -o "$out/plain.wav" --seconds 5 --float 2>/dev/null || fail "--float failed"
cmp -s "$out/wide.wav" "$out/plain.wav" && fail "--stereo 200 changed nothing"
# Wider means further apart: the sum of |left - right| grows.
apart() { tail -c +59 "$1" | od -An -tf4 -v -w8 | awk '{ d = $1 - $2; s += d < 0 ? -d : d } END { printf "%.0f", s * 1000 }'; }
[ "$(apart "$out/wide.wav")" -gt "$(apart "$out/plain.wav")" ] || fail "--stereo 200 is not wider than the song as written"

# Wrong usage: status 2 and a line naming the problem, no output file left.
for args in "--passes 0" "--passes -1" "--passes nan" "--passes 1e9" "--seconds inf" "--seconds -3" "--seconds 0" \
            "--rate 0" "--rate 44100.5" "--fade -1" "--fade" "--mute 0" "--mute 11" "--mute 1,,2" "--solo x" \
            "--mute 1 --solo 2" "--order 12" "--order -1" "--bogus" "--passes" "--profile" "--profile amiga" \
            "--stereo -1" "--stereo 201" "--stereo 50.5" "--stereo wide" "--stereo" "--shuffle" "--loop"; do
    rm -f "$out/bad.wav"
    # shellcheck disable=SC2086
    err=$("$xm" render --embedded -o "$out/bad.wav" $args 2>&1 >/dev/null); status=$?
    [ "$status" = 2 ] || fail "'$args': status $status, expected 2"
    grep -q "^usage:" <<<"$err" || fail "'$args': no usage line: $err"
    [ -e "$out/bad.wav" ] && fail "'$args' left an output file"
done
echo "PASS"
