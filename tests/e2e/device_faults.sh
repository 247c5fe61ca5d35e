#!/bin/bash
# The sound device failing under a running presentation, through SDL's disk
# driver writing into a pipe: a reader that takes 1.5 s of sound and then
# stops reading (the device stalls), and one that goes away (the device
# disappears). Either way the picture keeps moving, and Escape still ends the
# presentation within about a second with status 0.
set -u
here=$(cd "$(dirname "$0")" && pwd)
source "$here/lib.sh"
ensure_private_xvfb "$0" "$@"
binary=$1
image_check=$2
out=$3
rm -rf "$out"
mkdir -p "$out"
wait_for_display || fail "the X server did not answer"
seconds_of_sound=$((44100 * 4 * 3 / 2))

for fault in stall loss; do
    sink="$out/sink_$fault"
    mkfifo "$sink"
    if [ "$fault" = stall ]; then
        (head -c "$seconds_of_sound" >/dev/null; sleep 60) <"$sink" &
    else
        head -c "$seconds_of_sound" <"$sink" >/dev/null &
    fi
    reader=$!
    SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE="$sink" "$binary" 2>"$out/$fault.txt" &
    pid=$!
    wait_for_window "$pid" || fail "$fault: no window appeared: $(cat "$out/$fault.txt")"
    sleep 3
    kill -0 "$pid" 2>/dev/null || fail "$fault: the presentation ended when the device failed: $(cat "$out/$fault.txt")"
    import -window root "$out/${fault}_a.png" || fail "screenshot failed"
    sleep 1
    import -window root "$out/${fault}_b.png" || fail "screenshot failed"
    "$image_check" scene "$out/${fault}_a.png" "$out/${fault}_b.png" || fail "$fault: the picture stopped"
    started=$(date +%s%N)
    xdotool key Escape
    status=0
    wait_exit "$pid" 5 || status=$?
    took_ms=$(( ($(date +%s%N) - started) / 1000000 ))
    echo "$fault: Escape to exit in $took_ms ms"
    [ "$status" = 0 ] || fail "$fault: exit status $status: $(tail -3 "$out/$fault.txt")"
    [ "$took_ms" -le 1500 ] || fail "$fault: Escape took $took_ms ms to end it"
    kill "$reader" 2>/dev/null
    pkill -P "$reader" 2>/dev/null
    wait "$reader" 2>/dev/null
done
echo "PASS"
