#!/bin/bash
# The presentation on a desktop: a window manager (openbox) on a 1024x768
# screen. --window gives a 640x480 window among the others whose picture
# follows its size, and closing it ends the presentation with 0. In full
# screen, minimising it stops the drawing (no core spins for a picture
# nobody sees) while the music plays on, and restoring it brings the
# picture back.
set -u
here=$(cd "$(dirname "$0")" && pwd)
source "$here/lib.sh"
export QF_WM=${QF_WM:-openbox} QF_SCREEN=1024x768
ensure_private_xvfb "$0" "$@"
binary=$1
image_check=$2
out=$3
mkdir -p "$out"
rm -f "$out"/desktop_*.raw

# cpu_ticks PID: user and system clock ticks the process has used so far.
cpu_ticks() {
    awk '{print $14 + $15}' "/proc/$1/stat"
}

# cpu_share PID SECONDS: percent of one core the process used over that long.
cpu_share() {
    local before after hz
    hz=$(getconf CLK_TCK)
    before=$(cpu_ticks "$1")
    sleep "$2"
    after=$(cpu_ticks "$1")
    echo $(( (after - before) * 100 / (hz * $2) ))
}

# --window: a decorated 640x480 window that is not full screen.
SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE="$out/desktop_window.raw" "$binary" --window 2>"$out/desktop_window.txt" &
pid=$!
wait_for_window "$pid" || fail "no window appeared: $(cat "$out/desktop_window.txt")"
sleep 1.5
window=$(xdotool search --pid "$pid" --onlyvisible | head -1)
geometry=$(xdotool getwindowgeometry "$window")
echo "$geometry" | grep -q "Geometry: 640x480" || fail "--window is not 640x480: $geometry"
xprop -id "$window" _NET_WM_STATE | grep -q FULLSCREEN && fail "--window is full screen"
import -window "$window" "$out/desktop_window.png" || fail "screenshot failed"
"$image_check" band "$out/desktop_window.png" || fail "no band in the window"
# A larger window: the picture follows it.
xdotool windowsize "$window" 960 720
sleep 1.5
import -window "$window" "$out/desktop_window_960.png" || fail "screenshot failed"
identify -format '%wx%h' "$out/desktop_window_960.png" | grep -q 960x720 || fail "the window did not grow"
"$image_check" band "$out/desktop_window_960.png" || fail "the picture did not follow the window"
# Closing it as a person does (openbox closes the active window on Alt+F4).
xdotool windowactivate --sync "$window" 2>/dev/null
xdotool key alt+F4
status=0
wait_exit "$pid" 10 || status=$?
[ "$status" = 0 ] || fail "closing the window gave status $status"

# Full screen, minimised and restored.
SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE="$out/desktop_full.raw" "$binary" 2>"$out/desktop_full.txt" &
pid=$!
wait_for_window "$pid" || fail "no window appeared: $(cat "$out/desktop_full.txt")"
sleep 1.5
window=$(xdotool search --pid "$pid" --onlyvisible | head -1)
drawing=$(cpu_share "$pid" 2)
xdotool windowminimize --sync "$window" || fail "could not minimise"
sleep 0.5
sound_before=$(stat -c %s "$out/desktop_full.raw")
minimised=$(cpu_share "$pid" 3)
sound_after=$(stat -c %s "$out/desktop_full.raw")
echo "cpu: ${drawing}% of a core drawing, ${minimised}% minimised; sound $sound_before -> $sound_after bytes"
[ "$minimised" -le 15 ] || fail "minimised, the presentation still uses ${minimised}% of a core"
[ "$sound_after" -gt $((sound_before + 44100 * 4 * 2)) ] || fail "the music stopped while minimised"
xdotool windowactivate --sync "$window" 2>/dev/null || xdotool windowmap --sync "$window"
sleep 1.5
import -window root "$out/desktop_restored_a.png" || fail "screenshot failed"
sleep 1
import -window root "$out/desktop_restored_b.png" || fail "screenshot failed"
"$image_check" scene "$out/desktop_restored_a.png" "$out/desktop_restored_b.png" || fail "no moving picture after restoring"
xdotool key Escape
status=0
wait_exit "$pid" 10 || status=$?
[ "$status" = 0 ] || fail "exit status $status after Escape"
echo "PASS"
