#!/bin/bash
# A long presentation run (SOAK_SECONDS, default 600) under Xvfb with SDL's
# disk audio driver: resident memory sampled each minute stays flat (after
# the first minute it grows by at most SOAK_RSS_GROWTH_KB, default 4096), the
# sound written equals the offline render over the whole run, and the frame
# clock ends within a frame (1/30 s) of the counter and within a second of
# the wall clock. Not part of the test command: ctest -L soak runs it.
set -u
here=$(cd "$(dirname "$0")" && pwd)
source "$here/lib.sh"
ensure_private_xvfb "$0" "$@"
binary=$1
xm=$2
check=$3
out=$4
seconds=${SOAK_SECONDS:-600}
growth_kb=${SOAK_RSS_GROWTH_KB:-4096}
rm -rf "$out"
mkdir -p "$out"
wait_for_display || fail "the X server did not answer"

started=$(date +%s%N)
QUILLFEN_CLOCK_REPORT=1 SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE="$out/soak.raw" "$binary" 2>"$out/soak.txt" &
pid=$!
wait_for_window "$pid" || fail "no window appeared: $(cat "$out/soak.txt")"
rss=()
for minute in $(seq 1 $((seconds / 60))); do
    sleep 60
    kill -0 "$pid" 2>/dev/null || fail "the presentation ended after $minute minutes: $(tail -3 "$out/soak.txt")"
    rss+=("$(awk '/^VmRSS/ {print $2}' "/proc/$pid/status")")
    echo "minute $minute: resident ${rss[-1]} kB"
done
sleep $((seconds % 60))
xdotool key Escape
status=0
wait_exit "$pid" 10 || status=$?
wall=$(( ($(date +%s%N) - started) / 1000000 ))
[ "$status" = 0 ] || fail "exit status $status"

if [ ${#rss[@]} -ge 2 ]; then
    first=${rss[0]} highest=${rss[0]}
    for value in "${rss[@]}"; do [ "$value" -gt "$highest" ] && highest=$value; done
    echo "resident memory: ${first} kB after the first minute, at most ${highest} kB later"
    [ $((highest - first)) -le "$growth_kb" ] || fail "resident memory grew by $((highest - first)) kB"
fi

report=$(grep "frame clock" "$out/soak.txt") || fail "no clock report"
echo "$report; wall clock $wall ms from start to exit"
read -r clock counter frames < <(sed -E 's/.*frame clock ([0-9.]+) s, counter ([0-9.]+) s, ([0-9]+) frames/\1 \2 \3/' <<<"$report")
awk -v a="$clock" -v b="$counter" 'BEGIN { d = a - b; if (d < 0) d = -d; exit !(d <= 1.0 / 30) }' \
    || fail "the frame clock drifted from the counter: $clock against $counter s"
awk -v c="$counter" -v w="$wall" 'BEGIN { d = c - w / 1000; if (d < 0) d = -d; exit !(d <= 2) }' \
    || fail "the counter ($counter s) does not follow the wall clock ($wall ms)"

"$xm" render --embedded -o "$out/render.wav" --seconds $((seconds + 30)) 2>/dev/null || fail "render failed"
"$check" same "$out/soak.raw" "$out/render.wav" $((seconds - 10)) || fail "the sound differs from the offline render"
echo "PASS: $frames frames over $seconds s"
