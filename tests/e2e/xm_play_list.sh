#!/bin/bash
# quillfen-xm play with several songs, as a person uses it. At a terminal
# (tmux) the view's title says which song of how many, and moves on at a
# song's end and with n, back with p; a file that is not a song is skipped
# with its reason on screen, and the exit status says one failed. On the
# audio device (SDL's disk driver) every song is heard to its end before the
# next begins; --shuffle plays each song once, --loop goes round again;
# options that name channels a song lacks leave that song alone; --stereo 0
# gives the device equal channels.
set -u
here=$(cd "$(dirname "$0")" && pwd)
source "$here/lib.sh"
xm=$1
writer=$2
check=$3
out=$4
rm -rf "$out"
mkdir -p "$out"
"$writer" "$out/long.xm" || fail "could not write the test song"
"$writer" "$out/short.xm" --short || fail "could not write the short test song"
for _ in $(seq 1 20); do echo "this is not a module"; done > "$out/bad.xm"

tmux_name=quillfen-list
tmux_sound=$out/view.raw
trap tmux_stop EXIT
start() { tmux_start "$1"; }
screen() { tmux_screen; }
title() { screen | head -1; }
keys() { tmux_keys "$@"; }
# wait_for TEXT [TENTHS]: until the screen shows it, at most that long (5 s).
wait_for() { for _ in $(seq 1 "${2:-50}"); do screen | grep -q "$1" && return 0; sleep 0.1; done; return 1; }

# One song: the title stays as it was, without a place in a list.
start "$xm play $out/long.xm"
wait_for "tempo" || fail "no view: $(screen)"
title | grep -q "/1" && fail "a single song's title counts songs: $(title)"
screen | grep -q "n/p song" && fail "a single song's keys line offers n and p"
keys q
wait_for "exit status 0" || fail "q did not end a single song with 0: $(screen | tail -3)"

start "$xm play $out/short.xm $out/bad.xm --embedded $out/long.xm"
wait_for "1/4  quillfen short song" || fail "the first song's title does not say 1/4: $(title)"
screen | grep -q "n/p song" || fail "the keys line does not offer n and p: $(screen | tail -1)"
# The short song ends by itself in two seconds; the file that is not a song
# is passed over with its reason on screen.
wait_for "3/4  Quillfen Lights" 300 || fail "the title did not move on at the song's end: $(title)"
screen | grep -q "skipped 2/4 .*bad.xm: refused: not an XM module" || fail "no reason for the skipped file: $(screen)"
keys n
wait_for "4/4  quillfen test song" || fail "n did not go to the next song: $(title)"
screen | grep -q "skipped" && fail "the reason stayed on for a later song: $(screen)"
keys p
wait_for "3/4  Quillfen Lights" || fail "p did not go back a song: $(title)"
# Back again passes the file that is not a song; the short song then ends
# by itself and play goes on after it.
keys p
wait_for "1/4  quillfen short song" || fail "p did not go back past the skipped file: $(title)"
wait_for "3/4  Quillfen Lights" 300 || fail "play did not go on after the song p went back to: $(title)"
keys q
wait_for "exit status" || fail "q did not end play"
screen | grep -q "exit status 1" || fail "a skipped song did not make the status 1: $(screen | tail -3)"
# Its reason stays on the terminal once the view has gone.
screen | grep -q "^quillfen-xm: skipped 2/4 .*bad.xm: refused: not an XM module" \
    || fail "the reason did not stay on the terminal: $(screen)"
echo "PASS (view)"

# On the device: each song whole, then at least the two periods (1024
# frames each) that take its end on, before the next song begins.
"$xm" render "$out/short.xm" -o "$out/short.wav" 2>/dev/null || fail "render failed"
song_bytes=$(( $(stat -c %s "$out/short.wav") - 44 ))
song_seconds=$(awk -v b="$song_bytes" 'BEGIN { printf "%.6f", b / 4 / 44100 }')
SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE="$out/list.raw" "$xm" play "$out/short.xm" "$out/bad.xm" "$out/short.xm" \
    >"$out/list.out" 2>"$out/list.err"
status=$?
[ "$status" = 1 ] || fail "play with a file that is not a song: status $status, expected 1"
grep -q "^playing 1/3 .*short.xm" "$out/list.err" && grep -q "^playing 3/3 .*short.xm" "$out/list.err" \
    || fail "the songs played are not named: $(cat "$out/list.err")"
grep -q "^quillfen-xm: skipped 2/3 .*bad.xm: refused: not an XM module" "$out/list.err" || fail "no reason for the skip: $(cat "$out/list.err")"
first=$("$check" same "$out/list.raw" "$out/short.wav" "$song_seconds") || fail "the first song was not heard whole: $first"
lead=$(grep -o "after [0-9]*" <<<"$first" | grep -o "[0-9]*")
tail -c +$((2 * lead + song_bytes + 1)) "$out/list.raw" > "$out/after_first.raw"
second=$("$check" same "$out/after_first.raw" "$out/short.wav" "$song_seconds") \
    || fail "the last song was not heard whole after the first: $second"
gap=$(grep -o "after [0-9]*" <<<"$second" | grep -o "[0-9]*")
[ "$gap" -ge 4096 ] || fail "the next song began before the device had taken the first one's end ($gap samples between)"
[ "$(stat -c %s "$out/after_first.raw")" -ge $((2 * gap + song_bytes + 2048 * 4)) ] \
    || fail "play closed the device before it had taken the last song's end"

# --shuffle: every song once, the file that is not a song reported.
SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE="$out/shuffle.raw" "$xm" play "$out/short.xm" --embedded "$out/bad.xm" \
    --shuffle --seconds 0.5 >/dev/null 2>"$out/shuffle.err"
status=$?
[ "$status" = 1 ] || fail "--shuffle with a file that is not a song: status $status"
[ "$(grep -c "^playing [123]/3 .*short.xm" "$out/shuffle.err")" = 1 ] \
    && [ "$(grep -c "^playing [123]/3 embedded song" "$out/shuffle.err")" = 1 ] \
    && [ "$(grep -c "^quillfen-xm: skipped [123]/3 .*bad.xm: refused" "$out/shuffle.err")" = 1 ] || fail "--shuffle did not take each song once: $(cat "$out/shuffle.err")"
for place in 1 2 3; do
    grep -q "$place/3" "$out/shuffle.err" || fail "--shuffle: no song at $place/3: $(cat "$out/shuffle.err")"
done

# --loop: after the last song, the first again, until stopped.
SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE="$out/loop.raw" "$xm" play "$out/short.xm" "$out/short.xm" --loop \
    >/dev/null 2>"$out/loop.err" &
pid=$!
for _ in $(seq 1 300); do
    [ "$(grep -c "^playing 1/2" "$out/loop.err")" -ge 2 ] && break
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.1
done
[ "$(grep -c "^playing 1/2" "$out/loop.err")" -ge 2 ] || fail "--loop did not come back to the first song: $(cat "$out/loop.err")"
kill -TERM "$pid"
wait "$pid"
status=$?
[ "$status" = 143 ] || fail "--loop stopped by SIGTERM: status $status, expected 143"
# A list of nothing playable ends even with --loop.
timeout 20 "$xm" play "$out/bad.xm" "$out/bad.xm" --loop >/dev/null 2>&1
status=$?
[ "$status" = 1 ] || fail "--loop over files that are not songs: status $status, expected 1"

# Channels and orders a song lacks: a usage error for one song, left out
# for that song in a list.
SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE="$out/mute.raw" "$xm" play "$out/short.xm" --mute 8 --seconds 0.3 >/dev/null 2>&1
[ $? = 2 ] || fail "--mute beyond one song's channels is not a usage error"
SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE="$out/mute.raw" "$xm" play "$out/short.xm" --embedded --mute 8 --order 5 \
    --seconds 0.3 >/dev/null 2>"$out/mute.err"
status=$?
[ "$status" = 0 ] || fail "--mute 8 --order 5 over a 4-channel song of one order and the embedded one: status $status: $(cat "$out/mute.err")"
grep -q "^playing 2/2 embedded song" "$out/mute.err" || fail "the list did not reach its second song: $(cat "$out/mute.err")"

# --stereo 0 on the device: what render --stereo 0 gives, channels equal
# (the embedded song is panned wide; the test songs sit in the middle).
"$xm" render --embedded -o "$out/mono.wav" --stereo 0 --seconds 10 2>/dev/null || fail "render --stereo 0 failed"
SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE="$out/mono.raw" "$xm" play --embedded --stereo 0 --seconds 3 2>/dev/null \
    || fail "play --stereo 0 failed"
"$check" same "$out/mono.raw" "$out/mono.wav" 1.5 || fail "play --stereo 0 gave the device other samples than render"
unequal=$(od -An -td2 -v -w4 "$out/mono.raw" | awk '$1 != $2 { n++ } END { print n + 0 }')
[ "$unequal" = 0 ] || fail "play --stereo 0 gave the device $unequal frames of unequal channels"
for bad in "-1" "201" "50.5" "wide"; do
    "$xm" play "$out/long.xm" --stereo "$bad" --seconds 1 >/dev/null 2>&1
    [ $? = 2 ] || fail "play --stereo $bad is not a usage error"
done
echo "PASS"
