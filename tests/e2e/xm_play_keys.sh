#!/bin/bash
# quillfen-xm play at a terminal (tmux), as a person uses it: the status line
# shows order, pattern, row, speed, tempo and time; space pauses and resumes;
# the right arrow jumps one order on and the left one back; q quits with 0.
set -u
here=$(cd "$(dirname "$0")" && pwd)
source "$here/lib.sh"
xm=$1
out=$2
rm -rf "$out"
mkdir -p "$out"
session="quillfen-play-$$"
tmux -L "$session" new-session -d -x 160 -y 10 \
    "SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE=$out/play.raw $xm play --embedded; echo exit status \$?; sleep 30"
trap 'tmux -L "$session" kill-server 2>/dev/null' EXIT
screen() { tmux -L "$session" capture-pane -p; }
# status_field NAME: the number after NAME in the status line.
status_field() { screen | grep -o "$1 *[0-9]*" | tail -1 | grep -o "[0-9]*$"; }

for _ in $(seq 1 50); do screen | grep -q "tempo" && break; sleep 0.1; done
line=$(screen | grep "order" | tail -1)
for field in order pattern row speed tempo time; do
    grep -q "$field" <<<"$line" || fail "the status line has no $field: $line"
done
sleep 1
tmux -L "$session" send-keys Space
sleep 0.5
screen | grep -q "(paused)" || fail "space did not pause: $(screen | tail -2)"
paused_at=$(screen | grep -o "time [0-9:.]*" | tail -1)
sleep 1
[ "$(screen | grep -o "time [0-9:.]*" | tail -1)" = "$paused_at" ] || fail "the time moved while paused"
tmux -L "$session" send-keys Space
sleep 0.5
screen | grep -q "(paused)" && fail "space did not resume"
before=$(status_field order)
tmux -L "$session" send-keys Right
sleep 0.5
after=$(status_field order)
[ "$after" = $((before + 1)) ] || [ "$after" = $((before + 2)) ] || fail "right arrow: order $before became $after"
tmux -L "$session" send-keys Left
sleep 0.3
back=$(status_field order)
[ "$back" -lt "$after" ] || fail "left arrow: order $after became $back"
tmux -L "$session" send-keys q
for _ in $(seq 1 50); do screen | grep -q "exit status" && break; sleep 0.1; done
screen | grep -q "exit status 0" || fail "q did not end play with 0: $(screen | tail -3)"
echo "PASS"
