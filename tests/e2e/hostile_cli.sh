#!/bin/bash
# Hostile command lines and outputs for the three programs: every case ends
# with one line naming the problem and status 1 or 2, never a crash or a
# hang, and leaves no output that looks complete when it is not.
set -u
here=$(cd "$(dirname "$0")" && pwd)
source "$here/lib.sh"
binary=$1
xm=$2
capture=$3
out=$4
rm -rf "$out"
mkdir -p "$out"
unset DISPLAY WAYLAND_DISPLAY

# run_case STATUS PATTERN COMMAND...: the command ends (within 60 s) with
# STATUS and its stderr matches PATTERN.
run_case() {
    local want=$1 pattern=$2 status
    shift 2
    timeout 60 "$@" >/dev/null 2>"$out/err.txt"
    status=$?
    [ "$status" = "$want" ] || fail "'$*': status $status, expected $want: $(head -3 "$out/err.txt")"
    grep -Eq "$pattern" "$out/err.txt" || fail "'$*': the message does not say '$pattern': $(head -3 "$out/err.txt")"
}

# quillfen-capture: numbers of every wrong kind, empty and missing values.
while read -r option value; do
    run_case 2 "^quillfen-capture: " "$capture" -o "$out/c" "$option" $value
done <<'CASES'
--seconds nan
--seconds inf
--seconds -1
--seconds 0
--seconds 1e9
--seconds ten
--seconds
--fps 0
--fps -30
--fps 2.5
--fps nan
--fps 1e9
--fps
--seed -1
--seed 1.5
--seed 99999999999
--size 640x
--size 640x479
--size -640x480
--size 1e4x480
--size
--video
--bogus 1
CASES
run_case 2 "needs a value|no output" "$capture" -o
run_case 2 "seconds" "$capture" -o "$out/c" --seconds ""
[ -e "$out/c" ] && fail "a refused capture left a folder"
touch "$out/a_file"
run_case 1 "cannot create the folder" "$capture" -o "$out/a_file" --seconds 1
run_case 1 "cannot create the folder" "$capture" -o /proc/quillfen-test --seconds 1
# Repeated options: the last one counts.
"$capture" -o "$out/rep" --seconds 5 --seconds 0.2 --fps 10 --fps 5 2>/dev/null || fail "repeated options refused"
[ "$(ls "$out/rep" | grep -c '^frame_')" = 1 ] || fail "repeated options: the last --seconds and --fps did not count"

# quillfen-xm: outputs that cannot take the file.
"$xm" render --embedded -o "$out/ok.wav" --seconds 1 2>/dev/null || fail "a plain render failed"
run_case 1 "write" "$xm" render --embedded -o "$out" --seconds 1
run_case 1 "write" "$xm" render --embedded -o /proc/quillfen-test.wav --seconds 1
run_case 1 "write failed" "$xm" render --embedded -o /dev/full --seconds 1
[ -c /dev/full ] || fail "/dev/full is gone"
err=$("$xm" render --embedded -o - --seconds 1 2>&1 >&-); status=$?
[ "$status" = 1 ] && grep -q "standard output" <<<"$err" || fail "closed standard output: status $status, '$err'"
run_case 2 "^quillfen-xm: " "$xm" render --embedded -o "" --seconds 1
run_case 2 "^quillfen-xm: " "$xm" render --embedded -o "$out/x.wav" --rate ""
run_case 2 "^quillfen-xm: " "$xm" render --embedded --embedded -o "$out/x.wav"
run_case 2 "^quillfen-xm: " "$xm" play --embedded --fade 2
run_case 2 "^quillfen-xm: " "$xm" info --embedded --seconds 2
run_case 2 "unknown command" "$xm" bogus
[ -e "$out/x.wav" ] && fail "a refused render left a file"

# The presentation takes flags only.
for args in "--window=yes" "--seconds 3" "-" "--pixel-exact --nope"; do
    # shellcheck disable=SC2086
    run_case 2 "^quillfen: unknown option" "$binary" $args
done
echo "PASS"
