#!/usr/bin/python3
"""player.html from disk in headless Chromium: a test song opened through the
file picker plays, its title shows and the view moves (the position line
and the tracker view's heard row name the row heard, the channels' meters
move); space pauses and plays on, the right arrow goes to the next order;
up, comma and < go ten seconds back, down, full stop and > ten seconds on,
as in quillfen-xm play; the time slider seeks, and what the page hands its
worklet from there equals `quillfen-xm render --start` at the time asked;
files play in the tracker profile and the profile switch plays the song on
in exact from the same frame, as `render --profile exact --start` renders
it, and the next file opens in the profile chosen; a switch whose reload
fails leaves the song and the menu as they were; a channel clicked falls
silent at once; behind another tab the sound goes on without a gap; a
suspend or resume the browser refuses holds up no later pause or play, and
sound the browser stops by itself shows as paused, with the reason, until
Play; at its end every meter falls to nothing; a damaged file (a channel
count out of range) and a file that is no XM get the loader's reason on
the page (the same words quillfen-xm gives), a file over 64 MiB and one
the memory has no room for the page's own, and the next good file plays;
no console errors. Without a sound device a song opens and shows, and the
controls neither move nor claim it plays.

usage: player_page.py PLAYER.html QUILLFEN-XM WRITE_TEST_SONG AUDIO_CHECK OUT_DIR"""
import os
import re
import struct
import subprocess
import sys
import time

from web_page import Browser, decode_samples, fail

page, xm_tool, write_song, audio_check, out = sys.argv[1:6]
os.makedirs(out, exist_ok=True)
song = os.path.join(out, "test.xm")
subprocess.run([write_song, song], check=True)
with open(song, "rb") as f:
    image = f.read()
# A header with 99 channels: the loader reads truncated songs as far as
# they go, but refuses a header out of range.
damaged = os.path.join(out, "damaged.xm")
with open(damaged, "wb") as f:
    f.write(image[:68] + bytes([99, 0]) + image[70:])
not_xm = os.path.join(out, "notes.xm")
with open(not_xm, "w") as f:
    f.write("these are notes about a song, not a song\n" * 20)
# One byte beyond the most the page opens (sparse: it takes no room on disk).
huge = os.path.join(out, "huge.xm")
with open(huge, "wb") as f:
    f.truncate(64 * 1024 * 1024 + 1)
# A good song, for when the module's memory has no room for it.
roomless = os.path.join(out, "roomless.xm")
with open(roomless, "wb") as f:
    f.write(image)


def loader_reason(path):
    """What quillfen-xm says about a file it refuses: 'quillfen-xm: FILE: REASON'."""
    result = subprocess.run([xm_tool, "info", path], capture_output=True, text=True)
    if result.returncode == 0:
        fail("quillfen-xm accepts %s" % path)
    return result.stderr.strip().split(": ")[-1]


def open_file(browser, path):
    browser.element("file").send_keys(os.path.abspath(path))


def view(browser):
    return browser.js("return window.quillfenPlayer.view()")


def plays(browser, what):
    """The heard position moves on: rows and seconds advance."""
    def fresh():
        v = view(browser) or {}
        return v.get("playing") and v["seconds"] < 1.0 and v

    first = browser.wait_for(what + " playing from its start", fresh)
    time.sleep(1.5)
    later = view(browser)
    if not later["seconds"] > first["seconds"] + 0.5:
        fail("%s: the time stands still (%s then %s)" % (what, first, later))
    if (later["order"], later["row"]) == (first["order"], first["row"]):
        fail("%s: the row stands still at %s" % (what, first))
    shows_the_position(browser, what)


def drawn(browser):
    """The position line, the tracker view's heard row and the view the page
    drew them from: read in the frame after the page drew, before anything
    could move the view on."""
    return browser.driver.execute_async_script(
        "const done = arguments[arguments.length - 1];"
        "requestAnimationFrame(() => {"
        "  const now = document.querySelector('#rows .now');"
        "  done({ position: document.getElementById('position').textContent,"
        "         now: now ? now.textContent : '', view: window.quillfenPlayer.view() });"
        "});"
    )


def shows_the_position(browser, what):
    """The position line names the order, pattern and row heard."""
    for _ in range(5):
        page = drawn(browser)
        v = page["view"]
        shown = re.search(r"order (\d+)\s+pattern (\d+)\s+row (\d+)", page["position"])
        if not shown or tuple(int(n) for n in shown.groups()) != (v["order"], v["pattern"], v["row"]):
            fail("%s: the page shows %r while order %d, pattern %d, row %d is heard" %
                 (what, page["position"], v["order"], v["pattern"], v["row"]))
        time.sleep(0.13)


def tracker_row(browser):
    return browser.js("const now = document.querySelector('#rows .now'); return now ? now.textContent : ''")


def views_over(browser, seconds):
    seen = []
    end = time.time() + seconds
    while time.time() < end:
        seen.append(view(browser))
        time.sleep(0.05)
    return seen


def shows_the_view(browser):
    """The tracker view's heard row is the row heard, and it scrolls; meters move."""
    for _ in range(5):
        page = drawn(browser)
        if not page["now"].startswith("%3d|" % page["view"]["row"]):
            fail("the tracker view marks %r while row %d is heard" % (page["now"], page["view"]["row"]))
        time.sleep(0.13)
    first = tracker_row(browser)
    seen = views_over(browser, 1.0)
    if tracker_row(browser) == first:
        fail("the tracker view stands still at %r" % first)
    if max(max(s["levels"]) for s in seen) <= 0:
        fail("no channel meter moved: %s" % seen[-1])


def seek_lands(browser, song_path):
    """The slider seeks; the sound from there is the render from that time."""
    target = set_slider(browser, 6.0)
    landed = view(browser)["seconds"]
    if not target - 0.001 <= landed <= target + 0.5:
        fail("asked for %.3f s, the view says %.3f s" % (target, landed))
    time.sleep(2.5)
    frames = 44100 * 2 + 4000
    samples = decode_samples(browser.js("return QuillfenPlatform.sound.recorded(arguments[0], true)", frames))
    handed = os.path.join(out, "after_seek.raw")
    with open(handed, "wb") as f:
        f.write(samples)
    render = os.path.join(out, "from_seek.wav")
    subprocess.run([xm_tool, "render", song_path, "-o", render, "--start", "%.6f" % target, "--seconds", "3"],
                   check=True, capture_output=True)
    result = subprocess.run([audio_check, "starts", handed, render, "2"], capture_output=True, text=True)
    if result.returncode != 0:
        fail("after the seek to %.3f s the page's sound differs from the render: %s" % (target, result.stdout))
    print("seek to %.3f s: %s" % (target, result.stdout.strip()))


def set_slider(browser, seconds):
    """The slider moved to about `seconds`; returns the time it stands for."""
    length = browser.js("return window.quillfenPlayer.song().seconds")
    value = round(1000 * seconds / length)
    browser.js(
        "const s = document.getElementById('slider'); s.value = arguments[0];"
        "s.dispatchEvent(new Event('change'));",
        value,
    )
    return value / 1000 * length


def profile_shown(browser):
    return browser.element("song-meta").text.split(" \u00b7 ")[-1]


def profile_switches(browser, song_path):
    """Paused at a time, switched to exact: from there the page hands its
    worklet what `render --profile exact` renders, which is not what the
    tracker profile renders."""
    if profile_shown(browser) != "tracker profile" or browser.element("profile").get_attribute("value") != "1":
        fail("a file opens in %r, the switch at %r" % (profile_shown(browser), browser.element("profile").get_attribute("value")))
    body = browser.driver.find_element("tag name", "body")
    body.send_keys(" ")
    browser.wait_for("the pause", lambda: view(browser)["paused"], 5)
    target = set_slider(browser, 8.0)
    browser.js("const s = document.getElementById('profile'); s.value = '0'; s.dispatchEvent(new Event('change'));")
    browser.wait_for("the exact profile", lambda: profile_shown(browser) == "exact profile", 5)
    after = view(browser)
    if not after["paused"] or abs(after["seconds"] - target) > 0.001:
        fail("after the switch at %.3f s the view says %s" % (target, after))
    body.send_keys(" ")
    time.sleep(2.5)
    handed = os.path.join(out, "after_switch.raw")
    with open(handed, "wb") as f:
        f.write(decode_samples(browser.js("return QuillfenPlatform.sound.recorded(arguments[0], true)", 44100 * 2 + 4000)))
    for profile, same in (("exact", True), ("tracker", False)):
        render = os.path.join(out, "switch_%s.wav" % profile)
        subprocess.run([xm_tool, "render", song_path, "-o", render, "--profile", profile, "--start", "%.6f" % target,
                        "--seconds", "3"], check=True, capture_output=True)
        result = subprocess.run([audio_check, "starts", handed, render, "2"], capture_output=True, text=True)
        if (result.returncode == 0) != same:
            fail("after the switch the page's sound %s the %s render: %s" %
                 ("differs from" if same else "equals", profile, result.stdout))
    print("switched to exact at %.3f s" % target)


def ends_quiet(browser):
    """At the song's end the view says so and every meter falls to nothing."""
    set_slider(browser, browser.js("return window.quillfenPlayer.song().seconds"))
    ended = browser.wait_for("the end", lambda: (view(browser) or {}).get("ended") and view(browser), 5)
    time.sleep(0.3)
    if max(view(browser)["levels"]) > 0:
        fail("after the end the meters still show %s" % view(browser)["levels"])
    return ended


def keys_work(browser):
    """Keys as in quillfen-xm play: space pauses and plays on, right goes to the next order."""
    body = browser.driver.find_element("tag name", "body")
    # From the song's start, so that ten seconds on from the next order is still in the song.
    set_slider(browser, 0.2)
    body.send_keys(" ")
    paused = browser.wait_for("the pause", lambda: (view(browser) or {}).get("paused") and view(browser), 5)
    time.sleep(0.8)
    if view(browser)["seconds"] != paused["seconds"]:
        fail("the time moves while paused: %s then %s" % (paused, view(browser)))
    body.send_keys(" ")
    browser.wait_for("playing on", lambda: view(browser)["seconds"] > paused["seconds"] + 0.2, 5)
    order = view(browser)["order"]
    body.send_keys("\ue014")  # right arrow
    browser.wait_for("the next order", lambda: view(browser)["order"] == order + 1, 5)
    before = view(browser)["seconds"]
    body.send_keys(".")
    browser.wait_for("ten seconds on", lambda: view(browser)["seconds"] >= before + 10, 5)
    body.send_keys(",")
    browser.wait_for("ten seconds back", lambda: view(browser)["seconds"] < before + 5, 5)


# The keys that move the time ten seconds, as quillfen-xm play reads them
# (apps/quillfen-xm/play_keys.cpp, its manual): up, comma and < back; down,
# full stop and > on.
TIME_KEYS = (("\ue013", "up", -10), ("\ue015", "down", 10), (",", ",", -10), (".", ".", 10), ("<", "<", -10),
             (">", ">", 10))


def seconds_after(browser, what, check, seconds=3):
    """Waits for the view's time to pass check; fails with the time it shows."""
    end = time.time() + seconds
    while time.time() < end:
        now = view(browser)["seconds"]
        if check(now):
            return now
        time.sleep(0.05)
    fail("%s: the view says %.3f s" % (what, view(browser)["seconds"]))


def time_keys(browser):
    """Paused, each key moves the time exactly ten seconds, the way quillfen-xm does."""
    body = browser.driver.find_element("tag name", "body")
    if not view(browser)["paused"]:
        body.send_keys(" ")
        browser.wait_for("the pause", lambda: view(browser)["paused"], 5)
    for key, name, by in TIME_KEYS:
        start = set_slider(browser, 7.5 - by / 2)
        seconds_after(browser, "the slider at %.3f s" % start, lambda now: abs(now - start) < 0.01)
        body.send_keys(key)
        seconds_after(browser, "%s from %.3f s (to go %+d s)" % (name, start, by),
                      lambda now: abs(now - (start + by)) < 0.01)
    print("time keys: " + ", ".join("%s %+d s" % (name, by) for _, name, by in TIME_KEYS))
    body.send_keys(" ")


def context_state(browser):
    return browser.js("return QuillfenPlatform.sound.context.state")


def play_label(browser):
    return browser.element("play").text


def moves(browser, what):
    before = view(browser)["seconds"]
    seconds_after(browser, what + ": the time moves on from %.3f s" % before, lambda now: now > before + 0.3)


def holds(browser, what):
    before = view(browser)["seconds"]
    time.sleep(0.6)
    if view(browser)["seconds"] != before:
        fail("%s: the time moves on (%.3f s, then %.3f s)" % (what, before, view(browser)["seconds"]))


def paused_on_page(browser, what):
    """The page says it is paused, and it is: the time stands still."""
    browser.wait_for(what + ": the pause", lambda: view(browser)["paused"] and play_label(browser) == "Play", 5)
    holds(browser, what)


def playing_on_page(browser, what):
    browser.wait_for(what + ": playing", lambda: not view(browser)["paused"] and play_label(browser) == "Pause", 5)
    browser.wait_for(what + ": the context running", lambda: context_state(browser) == "running", 5)
    moves(browser, what)


def refuse_once(browser, method):
    """The next suspend() or resume() of an AudioContext is refused, as a browser may refuse it."""
    browser.js(
        "const name = arguments[0], proto = AudioContext.prototype, real = proto[name];"
        "proto[name] = function () { proto[name] = real; return Promise.reject(new DOMException('refused for the test')); };",
        method,
    )


def sound_note(browser):
    return browser.element("sound-note").text


def refusals_let_go(browser):
    """A suspend or a resume the browser refuses holds up no change after it,
    and the page shows what the sound does: a refused suspend still pauses,
    a refused resume leaves the page paused, and the next key plays."""
    body = browser.driver.find_element("tag name", "body")
    set_slider(browser, 0.5)
    playing_on_page(browser, "before the refusals")

    refuse_once(browser, "suspend")
    body.send_keys(" ")
    paused_on_page(browser, "a refused suspend")
    body.send_keys(" ")
    playing_on_page(browser, "after a refused suspend")
    body.send_keys(" ")
    paused_on_page(browser, "the pause after a refused suspend")
    browser.wait_for("the context suspended after a refused suspend", lambda: context_state(browser) == "suspended", 5)

    refuse_once(browser, "resume")
    body.send_keys(" ")
    browser.wait_for("the page to say the sound stopped", lambda: "stopped the sound" in sound_note(browser), 5)
    paused_on_page(browser, "a refused resume")
    if context_state(browser) == "running":
        fail("after the refused resume the context runs")
    body.send_keys(" ")
    playing_on_page(browser, "after a refused resume")
    if sound_note(browser):
        fail("playing again, the page still says %r" % sound_note(browser))


# The browser stops the sound without the page asking: a suspend behind its
# back, and the state a phone call or another app puts it in.
INTERRUPTIONS = (
    ("suspended", "QuillfenPlatform.sound.context.suspend();", ""),
    ("interrupted",
     "const c = QuillfenPlatform.sound.context;"
     "Object.defineProperty(c, 'state', { configurable: true, get: () => 'interrupted' });"
     "c.dispatchEvent(new Event('statechange'));",
     "delete QuillfenPlatform.sound.context.state;"),
)


def interruptions_shown(browser):
    """Stopped by the browser, the page shows the song paused and why; Play plays on."""
    set_slider(browser, 0.5)
    for state, stop, undo in INTERRUPTIONS:
        playing_on_page(browser, "before " + state)
        browser.js(stop)
        browser.wait_for(state + ": the page to say so", lambda: "stopped the sound (%s" % state in sound_note(browser), 5)
        paused_on_page(browser, state)
        browser.screenshot(os.path.join(out, "stopped_%s.png" % state))
        browser.js(undo)
        browser.element("play").click()
        playing_on_page(browser, "Play after " + state)
        if sound_note(browser):
            fail("playing after %s, the page still says %r" % (state, sound_note(browser)))


def failed_switch_stays(browser):
    """A profile switch whose reload fails leaves the song playing as it was,
    and the menu on the profile it plays in."""
    browser.js(
        "const m = window.quillfenPlayer.module(), reload = m._qfw_reload;"
        "m._qfw_reload = () => { m._qfw_reload = reload; return 0; };"
    )
    browser.js("const s = document.getElementById('profile'); s.value = '0'; s.dispatchEvent(new Event('change'));")
    shown = browser.wait_for("the failed switch", lambda: browser.element("refusal").text, 5)
    if "exact" not in shown or "plays on" not in shown:
        fail("the failed switch says %r" % shown)
    menu = browser.element("profile").get_attribute("value")
    if menu != "1" or profile_shown(browser) != "tracker profile":
        fail("after the failed switch the menu says %r, the song %r" % (menu, profile_shown(browser)))
    moves(browser, "after the failed switch")


def plays_on_hidden(browser):
    """Behind another tab (no frames, timers about once a second) the sound goes on without a gap."""
    before = browser.js("return QuillfenPlatform.sound.played")
    page_tab = browser.driver.current_window_handle
    browser.driver.switch_to.new_window("tab")
    time.sleep(4)
    browser.driver.close()
    browser.driver.switch_to.window(page_tab)
    played = (browser.js("return QuillfenPlatform.sound.played") - before) / 44100
    underruns = browser.js("return QuillfenPlatform.sound.underruns")
    if played < 3.5 or underruns:
        fail("hidden for 4 s: %.2f s played, the worklet ran dry %d times" % (played, underruns))


def stereo_reaches_the_sound(browser):
    """The stereo control: at 0% what the page hands its worklet is the same
    on both sides; back at 100% the exact profile's centre (127 left, 128
    right of 255) differs again; the choice is kept for the next visit."""
    def set_stereo(percent):
        browser.js("const s = document.getElementById('stereo'); s.value = arguments[0];"
                   "s.dispatchEvent(new Event('input'));", str(percent))
        time.sleep(1.5)
        raw = decode_samples(browser.js("return QuillfenPlatform.sound.recorded(arguments[0], true)", 44100))
        values = struct.unpack("<%dh" % (len(raw) // 2), raw)
        if max(abs(v) for v in values) < 1000:
            fail("at %d%% stereo the page hands its worklet silence" % percent)
        return sum(1 for i in range(0, len(values) - 1, 2) if values[i] != values[i + 1])
    if profile_shown(browser) != "exact profile":
        fail("the stereo check expects the exact profile, not %r" % profile_shown(browser))
    # Six seconds of listening from early on, then back to where it was.
    was = view(browser)["seconds"]
    set_slider(browser, 1.0)
    apart = set_stereo(0)
    if apart:
        fail("at 0%% stereo %d frames differ between left and right" % apart)
    if browser.element("stereo-value").text != "0%":
        fail("the stereo control shows %r at 0%%" % browser.element("stereo-value").text)
    if not set_stereo(100):
        fail("back at 100% stereo left and right are the same in every frame")
    set_stereo(40)
    kept = browser.js("return localStorage.getItem('quillfen.stereo')")
    if kept != "40":
        fail("the stereo choice kept for the next visit is %r, not '40'" % kept)
    set_stereo(100)
    set_slider(browser, was)


def mute_silences(browser):
    """Clicking a channel mutes it at once: its meter stays at nothing."""
    before = views_over(browser, 1.0)
    if max(v["levels"][0] for v in before) <= 0:
        fail("channel 1 is silent before it was muted")
    browser.driver.find_elements("css selector", "#channels .channel")[0].click()
    time.sleep(0.1)
    after = views_over(browser, 1.5)
    if max(v["levels"][0] for v in after) > 0:
        fail("channel 1 still sounds after it was muted")
    if max(max(v["levels"][1:]) for v in after) <= 0:
        fail("the other channels fell silent too")
    browser.driver.find_elements("css selector", "#channels .channel")[0].click()


browser = Browser()
try:
    browser.open(page, "record-sound")
    browser.wait_for("the player ready", lambda: browser.element("file").is_enabled())
    # The click on "Open" and the file chosen are all it takes: no click to start first.
    browser.choose_files("drop", "file", [song])
    browser.wait_for("the title", lambda: browser.element("song-title").text == "quillfen test song")
    if "4 channels" not in browser.element("song-meta").text:
        fail("the song's description: %r" % browser.element("song-meta").text)
    plays(browser, "the test song")
    shows_the_view(browser)
    keys_work(browser)
    browser.screenshot(os.path.join(out, "playing.png"))
    time_keys(browser)
    seek_lands(browser, song)
    failed_switch_stays(browser)
    profile_switches(browser, song)
    stereo_reaches_the_sound(browser)
    mute_silences(browser)
    plays_on_hidden(browser)
    refusals_let_go(browser)
    interruptions_shown(browser)
    ends_quiet(browser)

    for path in (damaged, not_xm):
        reason = loader_reason(path)
        open_file(browser, path)
        shown = browser.wait_for("the refusal of " + path, lambda: browser.element("refusal").text)
        if reason not in shown or os.path.basename(path) not in shown:
            fail("for %s the page says %r, the loader %r" % (path, shown, reason))
        print("refused %s: %s" % (os.path.basename(path), shown))
    # Refused by the page before the loader sees them: a file beyond its
    # limit, and one the module's memory has no room for (malloc fails).
    no_room = "const m = window.quillfenPlayer.module(), malloc = m._malloc; m._malloc = () => { m._malloc = malloc; return 0; };"
    for path, before, words in ((huge, "", "this page opens XM files up to 64 MiB"),
                                (roomless, no_room, "not enough memory left to open it")):
        if before:
            browser.js(before)
        open_file(browser, path)
        name = os.path.basename(path)
        shown = browser.wait_for("the refusal of " + name, lambda: name in browser.element("refusal").text and
                                 browser.element("refusal").text, 10)
        if words not in shown:
            fail("for %s the page says %r" % (name, shown))
        if browser.js("return window.quillfenPlayer.song().label") != "test.xm":
            fail("refusing %s, the page dropped the song it had" % name)
        print("refused %s: %s" % (name, shown))
    browser.screenshot(os.path.join(out, "refused.png"))

    open_file(browser, song)
    browser.wait_for("the refusal to go", lambda: browser.element("refusal").text == "")
    plays(browser, "the test song after the refusals")
    if profile_shown(browser) != "exact profile":
        fail("the next file opens in %r, not in the profile chosen" % profile_shown(browser))

    errors = browser.console_errors()
    if errors:
        fail("console errors: %s" % errors)
finally:
    browser.close()


def silent_without_sound():
    """Without a sound device a song opens and shows, the page says why it is
    silent, and the controls neither move nor claim it plays."""
    browser = Browser()
    try:
        browser.open(page, "no-sound")
        browser.wait_for("the player ready", lambda: browser.element("file").is_enabled())
        browser.choose_files("drop", "file", [song])
        browser.wait_for("the title", lambda: browser.element("song-title").text == "quillfen test song")
        body = browser.driver.find_element("tag name", "body")
        for key in (" ", "\ue015", ".", "\ue014"):  # space, down, full stop, right
            body.send_keys(key)
        browser.js("document.getElementById('play').click(); document.getElementById('next').click();")
        time.sleep(1)
        v = view(browser)
        if v["playing"] or v["paused"] or v["seconds"] != 0 or v["order"] != 0:
            fail("without sound the keys and buttons moved the song: %s" % v)
        controls = {c: browser.element(c).is_enabled() for c in ("play", "previous", "next", "slider")}
        if any(controls.values()) or play_label(browser) != "Play":
            fail("without sound the controls offer to act: %s, the button says %r" % (controls, play_label(browser)))
        if "No sound" not in sound_note(browser) or "(silent)" not in browser.element("position").text:
            fail("without sound the page says %r and %r" % (sound_note(browser), browser.element("position").text))
        browser.screenshot(os.path.join(out, "no_sound.png"))
        errors = browser.console_errors()
        if errors:
            fail("console errors without sound: %s" % errors)
    finally:
        browser.close()


silent_without_sound()
print("PASS")
