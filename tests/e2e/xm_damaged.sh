#!/bin/bash
# quillfen-xm on damaged files, in both profiles: every run ends with
# status 0 (played or rendered) or 1 (refused, with a reason), never with a
# signal or a hang.
set -u
xm=$1
writer=$2
out=$3
mkdir -p "$out"
source "$(dirname "$0")/lib.sh"
"$writer" "$out/good.xm" || fail "could not write the test song"
size=$(stat -c %s "$out/good.xm")
check() {
    local file=$1 status
    for command in info render render_exact; do
        if [ "$command" = render ]; then
            timeout 60 "$xm" render "$file" -o "$out/damaged.wav" --seconds 2 >/dev/null 2>"$out/err.txt"
        elif [ "$command" = render_exact ]; then
            timeout 60 "$xm" render "$file" -o "$out/damaged.wav" --seconds 2 --profile exact >/dev/null 2>"$out/err.txt"
        else
            timeout 60 "$xm" info "$file" >/dev/null 2>"$out/err.txt"
        fi
        status=$?
        case $status in
            0) ;;
            1) [ -s "$out/err.txt" ] || fail "$command $file: status 1 without a reason" ;;
            *) fail "$command $file: status $status" ;;
        esac
    done
}
for cut in 0 16 17 60 80 336 400 $((size / 2)) $((size - 1)); do
    head -c "$cut" "$out/good.xm" > "$out/cut.xm"
    check "$out/cut.xm"
done
seed=1
for round in $(seq 1 40); do
    cp "$out/good.xm" "$out/noise.xm"
    for change in 1 2 3 4; do
        seed=$(( (seed * 1103515245 + 12345) % 2147483648 ))
        offset=$(( 17 + seed % (size - 17) ))
        printf "\\x$(printf %02x $(( seed % 256 )))" | dd of="$out/noise.xm" bs=1 seek="$offset" conv=notrunc 2>/dev/null
    done
    check "$out/noise.xm"
done
echo "PASS"
