# Shared helpers for the Windows build's tests under Wine.
# shellcheck source=../e2e/lib.sh
source "$(dirname "${BASH_SOURCE[0]}")/../e2e/lib.sh"

# The Windows programs: WINDOWS_DIR/quillfen.exe and quillfen-xm.exe.
require_windows_build() {
    local dir=$1
    if [ ! -x "$dir/quillfen.exe" ] || [ ! -x "$dir/quillfen-xm.exe" ]; then
        fail "no Windows build in $dir: run scripts/build-windows.sh"
    fi
}

# start_wine DIR: a private Wine prefix in DIR, made ready; skips the test
# (status 77) when Wine cannot start on this machine.
start_wine() {
    export WINEPREFIX=$1/prefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
    mkdir -p "$1"
    if ! command -v wine >/dev/null; then
        echo "SKIP: Wine is not installed (scripts/build-windows.sh installs it)" >&2
        exit 77
    fi
    local log=$1/wineboot.log
    if ! timeout 300 wineboot -i >"$log" 2>&1 || [ ! -d "$WINEPREFIX/drive_c/windows" ]; then
        echo "SKIP: Wine cannot start on this machine: $(tail -3 "$log")" >&2
        exit 77
    fi
    # Each test has its own prefix and so its own server; it goes with the test.
    trap 'wineserver -k 2>/dev/null' EXIT
}

# alsa_config_to_file HOME_DIR RAW: an ALSA configuration in HOME_DIR whose
# default device writes 16-bit stereo at 44100 Hz into RAW and plays it
# nowhere; Wine's sound goes there when HOME is HOME_DIR.
alsa_config_to_file() {
    mkdir -p "$1"
    cat >"$1/.asoundrc" <<CONFIG
pcm.!default {
    type plug
    slave { pcm "into_file"; format S16_LE; rate 44100; channels 2 }
}
pcm.into_file {
    type file
    slave.pcm "null"
    file "$2"
    format "raw"
}
CONFIG
}

# alsa_config_without_device HOME_DIR: no sound device at all, as on a
# machine without a sound card.
alsa_config_without_device() {
    mkdir -p "$1"
    echo 'pcm.!default { type hw; card 99 }' >"$1/.asoundrc"
}

# Escape as a person presses it: the frame loop reads the key's state once a
# frame, and Wine's frames on a software rasteriser take tens of milliseconds.
press_escape() {
    xdotool keydown Escape
    sleep 0.3
    xdotool keyup Escape
}

# wait_for_presentation PID: until Wine has mapped the full-screen window.
wait_for_presentation() {
    for _ in $(seq 1 600); do
        xwininfo -root -tree 2>/dev/null | grep -q '("quillfen.exe" "quillfen.exe")  640x480+0+0' && return 0
        kill -0 "$1" 2>/dev/null || return 1
        sleep 0.1
    done
    return 1
}

# The box is Wine's own window, titled with the caption.
wine_box_open() { xwininfo -root -tree 2>/dev/null | grep -q '"Quillfen": ("quillfen.exe"'; }

answer_wine_box() {
    for _ in $(seq 1 300); do
        wine_box_open && break
        sleep 0.1
    done
    wine_box_open || return 1
    # Wine maps the box a moment before it takes input: a person whose first
    # press goes unheard presses again.
    for _ in $(seq 1 10); do
        sleep 1
        if [ -n "${QF_WM:-}" ]; then
            xdotool key Return
        else
            local window
            window=$(xdotool search --name '^Quillfen$' 2>/dev/null | head -1)
            [ -n "$window" ] || return 0
            eval "$(xdotool getwindowgeometry --shell "$window")"
            # The OK button sits centred near the bottom of the box; Wine
            # takes the click where it last saw the pointer.
            xdotool mousemove $((X + WIDTH / 2)) $((Y + HEIGHT - 16))
            sleep 0.3
            xdotool click 1
        fi
        sleep 0.5
        wine_box_open || return 0
    done
    return 1
}
