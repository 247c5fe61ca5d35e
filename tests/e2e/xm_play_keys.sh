#!/bin/bash
# quillfen-xm play at a terminal (tmux), as a person uses it: the tracker
# view shows the playing pattern's rows with cells and moves on, with
# order, pattern, row, speed, tempo and time against the song's length;
# space pauses and resumes; the arrows move by orders and by ten seconds,
# as , and . do; 1 mutes the first channel and unmutes it; q quits with 0.
# With standard output to a pipe, or with --quiet, the one-line status
# stays.
set -u
here=$(cd "$(dirname "$0")" && pwd)
source "$here/lib.sh"
xm=$1
out=$2
rm -rf "$out"
mkdir -p "$out"
tmux_name=quillfen-play
tmux_sound=$out/play.raw
trap tmux_stop EXIT
start() { tmux_start "$1"; }
screen() { tmux_screen; }
keys() { tmux_keys "$@"; }
# field NAME: the number after NAME in the position line.
field() { screen | grep -o "$1 *[0-9]*" | head -1 | grep -o "[0-9]*$"; }
# seconds: the time played, in tenths of a second.
tenths() { screen | grep -o "time [0-9]*:[0-9]*\.[0-9]" | head -1 | awk -F'[ :.]' '{print ($2 * 60 + $3) * 10 + $4}'; }
wait_for() { for _ in $(seq 1 50); do screen | grep -q "$1" && return 0; sleep 0.1; done; return 1; }

start "$xm play --embedded"
wait_for "tempo" || fail "no view: $(screen)"
line=$(screen | grep "order" | head -1)
for word in order pattern row speed tempo time; do
    grep -q "$word" <<<"$line" || fail "the position line has no $word: $line"
done
grep -Eq "time [0-9]+:[0-9]{2}\.[0-9] / 1:3[0-9]" <<<"$line" || fail "no time against the song's length: $line"
# Rows of cells: a row number, then cells as trackers show them.
rows=$(screen | grep -cE "^ *[0-9]+\|(--- |[A-G][-#][0-9] |=== )")
[ "$rows" -ge 10 ] || fail "the pattern's rows are not shown: $(screen)"
screen | grep -qE "\|[A-G][-#][0-9] [0-9A-F]{2} " || sleep 3
screen | grep -qE "\|[A-G][-#][0-9] [0-9A-F]{2} " || fail "no note with its instrument in view: $(screen)"
screen | grep -q "ch 1 " || fail "no channel names: $(screen)"
first_row=$(field row)
sleep 1
[ "$(field row)" != "$first_row" ] || fail "the view did not move: row $first_row"

keys Space
wait_for "(paused)" || fail "space did not pause: $(screen | head -3)"
paused_at=$(tenths)
sleep 1
[ "$(tenths)" = "$paused_at" ] || fail "the time moved while paused"
keys Space
screen | grep -q "(paused)" && fail "space did not resume"

before=$(field order)
keys Right
after=$(field order)
[ "$after" = $((before + 1)) ] || [ "$after" = $((before + 2)) ] || fail "right arrow: order $before became $after"
keys Left
back=$(field order)
[ "$back" -lt "$after" ] || fail "left arrow: order $after became $back"

# Ten seconds by seek, both keys of each pair; the song plays on meanwhile.
for pair in "Down Up" ". ,"; do
    set -- $pair
    was=$(tenths)
    keys "$1"
    now=$(tenths)
    [ "$now" -ge $((was + 95)) ] && [ "$now" -le $((was + 115)) ] || fail "$1: time $was became $now (tenths)"
    keys "$2"
    again=$(tenths)
    [ "$again" -ge $((now - 105)) ] && [ "$again" -le $((now - 85)) ] || fail "$2: time $now became $again (tenths)"
done

keys 1
screen | grep -q "ch 1 muted" || fail "1 did not mute channel 1: $(screen | sed -n 3p)"
keys 1
screen | grep -q "ch 1 muted" && fail "1 again did not unmute channel 1"

keys q
wait_for "exit status" || fail "q did not end play"
screen | grep -q "exit status 0" || fail "q did not end play with 0: $(screen | tail -3)"

# Standard output to a pipe: no view, the status line on the terminal.
start "$xm play --embedded --seconds 3 | od -c > $out/stdout.txt"
wait_for "tempo" || fail "no status line with standard output to a pipe: $(screen)"
screen | grep -qE "^ *[0-9]+\|" && fail "the view was drawn though standard output is a pipe"
wait_for "exit status" || fail "play --seconds 3 did not end"
grep -q '033' "$out/stdout.txt" && fail "control sequences went into the pipe"
# --quiet at a terminal: the status line too.
start "$xm play --embedded --seconds 2 --quiet"
wait_for "tempo" || fail "no status line with --quiet: $(screen)"
screen | grep -qE "^ *[0-9]+\|" && fail "the view was drawn with --quiet"
wait_for "exit status 0" || fail "play --quiet did not end with 0: $(screen | tail -3)"
echo "PASS"
