#!/bin/bash
# On a 1920x1080 screen the presentation draws its picture at 1440x1080,
# pillarboxed, instead of stretching 640x480: clearly more fine detail in
# the mesh and particles than --pixel-exact at the same moment, black bars
# at the sides, and the band still at the top of the picture.
set -u
here=$(cd "$(dirname "$0")" && pwd)
source "$here/lib.sh"
export QF_SCREEN=1920x1080
ensure_private_xvfb "$0" "$@"
binary=$1
image_check=$2
out=$3
mkdir -p "$out"

# shot NAME ARGS...: a screenshot 2.5 s into a run with those arguments.
shot() {
    local name=$1 pid status
    shift
    SDL_AUDIODRIVER=dummy "$binary" "$@" 2>"$out/$name.txt" &
    pid=$!
    wait_for_window "$pid" || fail "no window appeared: $(cat "$out/$name.txt")"
    sleep 2.5
    import -window root "$out/$name.png" || fail "screenshot failed"
    xdotool key Escape
    status=0
    wait_exit "$pid" 10 || status=$?
    [ "$status" = 0 ] || fail "exit status $status"
}

wait_for_display || fail "the X server did not answer"
shot sharp
shot stretched --pixel-exact
for name in sharp stretched; do
    identify -format '%wx%h' "$out/$name.png" | grep -q 1920x1080 || fail "$name: the shot is not the whole screen"
    "$image_check" pillarbox "$out/$name.png" || fail "$name: the bars are not black or the picture is"
    "$image_check" band "$out/$name.png" || fail "$name: the band is not at the top of the picture"
done
# A picture stretched 2.25 times by linear filtering keeps well under this
# share of the detail (measured: about 0.65 of the sharp picture's).
"$image_check" sharper "$out/sharp.png" "$out/stretched.png" 1.3 || fail "the full-screen picture is not sharper"
echo "PASS"
