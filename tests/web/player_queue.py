#!/usr/bin/python3
"""player.html as a listener's player, in headless Chromium: two songs
chosen at once are both listed with their titles and lengths, and the first
plays with no click but the one on "Open"; at its end the second plays
(what the page hands its worklet then is `quillfen-xm render` of the second
file from its start); the Media Session names the song playing (title,
tracker, file) and its handlers (called as media keys and lock screens call
them) pause, play, move through the queue and seek, with the position state
kept up; a damaged file stays in the queue with the loader's reason and is
skipped, forward at a song's end and backward; a click on a queued song
plays it; songs are removed, the one playing too (the next takes its
place), and the last removal leaves a page with nothing to play; the keys
and buttons for the next and previous song move the queue; past the last
song's end Play plays it again; files dropped on a page never clicked wait
for a key, then play; on a page never clicked the built-in song's button
alone starts it. And the channel meters of a
32-channel song keep their numbers readable: no number overlaps another or
a meter, at two widths of the page.

usage: player_queue.py PLAYER.html QUILLFEN-XM WRITE_TEST_SONG AUDIO_CHECK OUT_DIR"""
import base64
import os
import subprocess
import sys
import time

from web_page import Browser, decode_samples, fail

page, xm_tool, write_song, audio_check, out = sys.argv[1:6]
os.makedirs(out, exist_ok=True)


def written(name, *options):
    path = os.path.join(out, name)
    subprocess.run([write_song, path, *options], check=True)
    return path


# Short songs, two orders of 32 rows each (7.68 s): their ends come soon,
# and each still plays long enough for a few checks.
first = written("first.xm", "--orders", "2", "--name", "first song")
second = written("second.xm", "--orders", "2", "--name", "second song")
third = written("third.xm", "--orders", "2", "--name", "third song")
# The test song as it always was, 15.4 s, for the seeks of ten seconds.
longer = written("longer.xm", "--name", "longer song")
wide = written("wide.xm", "--channels", "32", "--name", "thirty-two channels")
# A header with 99 channels: refused by the loader.
damaged = os.path.join(out, "damaged.xm")
with open(first, "rb") as f:
    image = f.read()
with open(damaged, "wb") as f:
    f.write(image[:68] + bytes([99, 0]) + image[70:])

# Handlers and positions the page gives the Media Session, recorded for the
# test to call and read, as the browser's media keys and lock screen would.
SESSION_RECORDER = """
(() => {
    const session = navigator.mediaSession;
    const seen = { handlers: {}, positions: [] };
    window.sessionSeen = seen;
    const setAction = session.setActionHandler.bind(session);
    session.setActionHandler = (action, handler) => {
        seen.handlers[action] = handler;
        return setAction(action, handler);
    };
    const setPosition = session.setPositionState.bind(session);
    session.setPositionState = (state) => {
        seen.positions.push(state === undefined ? null : Object.assign({}, state));
        return setPosition(state);
    };
})();
"""
ACTIONS = ("play", "pause", "nexttrack", "previoustrack", "seekto", "seekbackward", "seekforward")


def loader_reason(path):
    result = subprocess.run([xm_tool, "info", path], capture_output=True, text=True)
    if result.returncode == 0:
        fail("quillfen-xm accepts %s" % path)
    return result.stderr.strip().split(": ")[-1]


def view(browser):
    return browser.js("return window.quillfenPlayer.view()")


def queue(browser):
    return browser.js("return window.quillfenPlayer.queue()")


def listed(browser):
    """The queue as the page shows it: each entry's text, and which is marked as playing."""
    return browser.js(
        "return [...document.querySelectorAll('#queue li')].map((li) => ({"
        "  text: li.textContent, current: li.classList.contains('current'),"
        "  reason: (li.querySelector('.reason') || {}).textContent || '' }))"
    )


def metadata(browser):
    return browser.js(
        "const m = navigator.mediaSession.metadata;"
        "return m ? { title: m.title, artist: m.artist, album: m.album } : null"
    )


def session_state(browser):
    return browser.js("return navigator.mediaSession.playbackState")


def act(browser, action, details=None):
    """The page's handler for a Media Session action, called as the browser calls it."""
    details = dict(details or {}, action=action)
    browser.js("window.sessionSeen.handlers[arguments[0]](arguments[1])", action, details)


def title_shown(browser):
    return browser.element("song-title").text


def playing(browser, title, what, fresh=True):
    """The song named plays: shown, current in the queue, named to the
    Media Session, and its time moves on (from its start when fresh)."""
    def check():
        v = view(browser) or {}
        return (title_shown(browser) == title and v.get("playing") and not v.get("paused") and
                (not fresh or v["seconds"] < 1.5) and v)

    before = browser.wait_for("%s: %r playing" % (what, title), check, 20)
    marked = [entry for entry in listed(browser) if entry["current"]]
    if len(marked) != 1 or title not in marked[0]["text"]:
        fail("%s: the queue marks %s while %r plays" % (what, marked, title))
    meta = metadata(browser)
    if not meta or meta["title"] != title:
        fail("%s: the Media Session names %s while %r plays" % (what, meta, title))
    browser.wait_for("%s: the time moving on" % what, lambda: view(browser)["seconds"] > before["seconds"] + 0.2, 5)
    if session_state(browser) != "playing":
        fail("%s: the Media Session says %r" % (what, session_state(browser)))
    if browser.js("return document.getElementById('media-keeper').paused"):
        fail("%s: the page plays no media element, so media keys would not reach it" % what)
    return before


def recorded_song_is(browser, path, what):
    """What the page handed its worklet since the song began is the render of the file from its start."""
    time.sleep(2.5)
    handed = os.path.join(out, "handed_%s.raw" % os.path.basename(path))
    with open(handed, "wb") as f:
        f.write(decode_samples(browser.js("return QuillfenPlatform.sound.recorded(arguments[0], true)", 44100 * 2 + 4000)))
    render = os.path.join(out, "render_%s.wav" % os.path.basename(path))
    subprocess.run([xm_tool, "render", path, "-o", render], check=True, capture_output=True)
    result = subprocess.run([audio_check, "starts", handed, render, "2"], capture_output=True, text=True)
    if result.returncode != 0:
        fail("%s: the page's sound is not %s from its start: %s" % (what, os.path.basename(path), result.stdout))
    print("%s: %s" % (what, result.stdout.strip()))


def last_position(browser):
    positions = browser.js("return window.sessionSeen.positions")
    return positions[-1] if positions else None


def position_near(browser, seconds, what):
    """The Media Session's position state says the song's length and the time heard."""
    def check():
        state = last_position(browser)
        return state and abs(state["position"] - seconds) < 0.01 and state
    state = browser.wait_for("%s: the position state at %.1f s (last: %s)" % (what, seconds, last_position(browser)),
                             check, 5)
    length = browser.js("return window.quillfenPlayer.song().seconds")
    if abs(state["duration"] - length) > 0.001 or state["playbackRate"] != 1:
        fail("%s: the position state %s for a song of %.3f s" % (what, state, length))


def at_seconds(browser, seconds, what):
    browser.wait_for("%s: the time at %.1f s (it is %.2f)" % (what, seconds, view(browser)["seconds"]),
                     lambda: abs(view(browser)["seconds"] - seconds) < 0.01, 5)


def queue_plays_in_order(browser):
    """Two songs chosen at once: both listed, the first plays without a
    click of its own, and at its end the second."""
    browser.choose_files("drop", "file", [first, second])
    entries = browser.wait_for("both songs listed", lambda: len(listed(browser)) == 2 and
                               all("0:08" in e["text"] for e in listed(browser)) and listed(browser), 10)
    for entry, title, name in zip(entries, ("first song", "second song"), ("first.xm", "second.xm")):
        if title not in entry["text"] or name not in entry["text"]:
            fail("the queue lists %r for %s" % (entry["text"], name))
    playing(browser, "first song", "the first chosen")
    meta = metadata(browser)
    if meta != {"title": "first song", "artist": "quillfen-xm-writer", "album": "first.xm"}:
        fail("the Media Session's metadata for the first song: %s" % meta)
    missing = [action for action in ACTIONS if action not in browser.js("return Object.keys(window.sessionSeen.handlers)")]
    if missing:
        fail("no Media Session handler for %s" % missing)
    browser.screenshot(os.path.join(out, "queue_first.png"))
    # Watched to its end: the second song takes over only once the first is heard through.
    last = 0.0
    end = time.time() + 20
    while time.time() < end:
        v = view(browser)
        if title_shown(browser) != "first song":
            break
        last = max(last, v["seconds"])
        time.sleep(0.05)
    if last < 7.3:
        fail("the second song came in at %.2f s of the first (7.68 s long)" % last)
    playing(browser, "second song", "at the end of the first")
    recorded_song_is(browser, second, "after the first song's end")


def session_drives(browser):
    """The Media Session's handlers pause and play, move through the queue,
    skip the damaged file both ways, and seek."""
    act(browser, "pause")
    browser.wait_for("the pause", lambda: view(browser)["paused"], 5)
    if session_state(browser) != "paused" or not browser.js("return document.getElementById('media-keeper').paused"):
        fail("paused, the Media Session says %r" % session_state(browser))
    paused_at = view(browser)["seconds"]
    # Files added to a paused queue wait their turn.
    browser.choose_files("drop", "file", [damaged, third, longer])
    browser.wait_for("five songs listed", lambda: len(listed(browser)) == 5 and
                     all("\u2026" not in e["text"] for e in listed(browser)), 10)
    reason = loader_reason(damaged)
    entry = listed(browser)[2]
    if reason not in entry["reason"] or "damaged.xm" not in entry["text"]:
        fail("the damaged file is listed as %r (the loader says %r)" % (entry, reason))
    if title_shown(browser) != "second song" or view(browser)["seconds"] != paused_at:
        fail("adding files to a paused queue moved it: %r at %.3f s" % (title_shown(browser), view(browser)["seconds"]))
    act(browser, "play")
    browser.wait_for("playing on", lambda: not view(browser)["paused"] and view(browser)["seconds"] > paused_at, 5)
    playing(browser, "third song", "after the second song, past the damaged file", fresh=True)
    if [e["current"] for e in listed(browser)] != [False, False, False, True, False]:
        fail("the queue marks %s" % listed(browser))

    act(browser, "nexttrack")
    playing(browser, "longer song", "the next track")
    # Paused, so that each seek lands on a time that then stands still.
    act(browser, "pause")
    browser.wait_for("the pause before the seeks", lambda: view(browser)["paused"], 5)
    act(browser, "seekto", {"seekTime": 3.0})
    at_seconds(browser, 3.0, "seekto 3")
    position_near(browser, 3.0, "seekto 3")
    act(browser, "seekforward")
    at_seconds(browser, 13.0, "ten seconds on")
    position_near(browser, 13.0, "ten seconds on")
    act(browser, "seekbackward")
    at_seconds(browser, 3.0, "ten seconds back")
    position_near(browser, 3.0, "ten seconds back")
    act(browser, "play")
    browser.wait_for("playing after the seeks", lambda: view(browser)["seconds"] > 3.2, 5)
    act(browser, "previoustrack")
    playing(browser, "third song", "the previous track")
    act(browser, "previoustrack")
    playing(browser, "second song", "the previous track, past the damaged file")
    print("media session: pause, play, next, previous, seek to, ten seconds on and back")


def clicks_and_keys(browser):
    """A click on a queued song plays it; the buttons and keys for the next and previous song move the queue."""
    browser.driver.find_elements("css selector", "#queue li .what")[0].click()
    playing(browser, "first song", "a click on the first song")
    browser.element("next-song").click()
    playing(browser, "second song", "the next-song button")
    body = browser.driver.find_element("tag name", "body")
    body.send_keys("n")
    playing(browser, "third song", "n, past the damaged file")
    body.send_keys("p")
    playing(browser, "second song", "p, past the damaged file")
    browser.element("previous-song").click()
    playing(browser, "first song", "the previous-song button")
    browser.screenshot(os.path.join(out, "queue_full.png"))


def removals(browser):
    """Songs leave the queue: one waiting, then the one playing (the next
    plays in its place), and at last all, which leaves nothing to play."""
    def remove(index):
        browser.driver.find_elements("css selector", "#queue li .remove")[index].click()

    remove(3)  # the third song, waiting
    texts = [e["text"] for e in listed(browser)]
    if len(texts) != 4 or any("third song" in t for t in texts):
        fail("after removing the third song the queue lists %s" % texts)
    remove(0)  # the first song, playing
    playing(browser, "second song", "in place of the first song removed")
    if len(listed(browser)) != 3 or not listed(browser)[0]["current"]:
        fail("after removing the song playing the queue lists %s" % listed(browser))
    while listed(browser):
        remove(0)
    browser.wait_for("an empty page", lambda: view(browser) is None, 5)
    if metadata(browser) is not None or session_state(browser) != "none":
        fail("with the queue empty the Media Session says %s, %r" % (metadata(browser), session_state(browser)))
    if browser.element("play").is_enabled() or browser.element("next-song").is_enabled():
        fail("with the queue empty the controls offer to play")
    if not browser.shown("hint"):
        fail("with the queue empty the page does not say what to do")
    browser.screenshot(os.path.join(out, "queue_empty.png"))


def labels_readable(browser, what):
    """Every channel's number shows, in order, inside the meters' panel, clear of every other number and meter."""
    boxes = browser.js(
        "const box = (e) => { const r = e.getBoundingClientRect(); return [r.left, r.top, r.right, r.bottom]; };"
        "return { panel: box(document.getElementById('channels')),"
        "  labels: [...document.querySelectorAll('#channels .channel span')].map((e) => [e.textContent, box(e)]),"
        "  meters: [...document.querySelectorAll('#channels .channel .meter')].map(box) }"
    )
    labels = boxes["labels"]
    if [text for text, _ in labels] != [str(c) for c in range(1, 33)]:
        fail("%s: the meters are numbered %s" % (what, [text for text, _ in labels]))

    def overlap(a, b):
        return a[0] < b[2] - 0.5 and b[0] < a[2] - 0.5 and a[1] < b[3] - 0.5 and b[1] < a[3] - 0.5

    panel = boxes["panel"]
    for i, (text, box) in enumerate(labels):
        if box[2] - box[0] < 1 or box[3] - box[1] < 1:
            fail("%s: the number %s has no size: %s" % (what, text, box))
        if box[0] < panel[0] or box[2] > panel[2] or box[1] < panel[1] or box[3] > panel[3]:
            fail("%s: the number %s at %s is outside the panel %s" % (what, text, box, panel))
        for other_text, other in labels[i + 1:]:
            if overlap(box, other):
                fail("%s: the numbers %s and %s overlap: %s, %s" % (what, text, other_text, box, other))
        for m, meter in enumerate(boxes["meters"]):
            if overlap(box, meter):
                fail("%s: the number %s lies over the meter of channel %d: %s, %s" % (what, text, m + 1, box, meter))
    rows = len({round(box[1]) for _, box in labels})
    print("%s: 32 numbers on %d rows, none over another or a meter" % (what, rows))
    return rows


def many_channels(browser):
    """A 32-channel song: its meters wrap onto rows, their numbers stay readable."""
    browser.choose_files("drop", "file", [wide])
    playing(browser, "thirty-two channels", "the 32-channel song")
    time.sleep(0.5)
    rows = labels_readable(browser, "1280 wide")
    browser.screenshot(os.path.join(out, "channels_32.png"), "channels")
    browser.set_viewport(760, 900)
    time.sleep(0.5)
    narrow_rows = labels_readable(browser, "760 wide")
    if rows < 2 or narrow_rows < rows:
        fail("the meters wrap onto %d rows at 1280 and %d at 760: the test no longer tests wrapping" % (rows, narrow_rows))
    browser.screenshot(os.path.join(out, "channels_32_narrow.png"))


def end_of_queue(browser):
    """After the last song's end the page rests there, offering Play, which plays that song again."""
    length = browser.js("return window.quillfenPlayer.song().seconds")
    browser.js(
        "const s = document.getElementById('slider'); s.value = arguments[0]; s.dispatchEvent(new Event('change'));",
        round(1000 * (length - 1.0) / length),
    )
    browser.wait_for("the end of the queue", lambda: view(browser)["ended"] and browser.element("play").text == "Play", 10)
    if session_state(browser) != "paused" or title_shown(browser) != "thirty-two channels":
        fail("at the end of the queue: %r, the Media Session says %r" % (title_shown(browser), session_state(browser)))
    browser.element("play").click()
    playing(browser, "thirty-two channels", "Play at the end of the queue")


def built_in_starts():
    """On a page never clicked before, the built-in song's button is all it takes to hear it."""
    browser = Browser()
    try:
        browser.open(page)
        browser.wait_for("the page ready", lambda: browser.element("embedded").is_enabled(), 20)
        info = subprocess.run([xm_tool, "info", "--embedded"], capture_output=True, text=True, check=True).stdout
        title = [line.split(": ", 1)[1] for line in info.splitlines() if line.startswith("name: ")][0]
        browser.element("embedded").click()
        playing(browser, title, "the built-in song's button")
        meta = metadata(browser)
        if meta["album"] != "built-in song" or browser.element("sound-note").text:
            fail("the built-in song: the Media Session says %s, the page %r" % (meta, browser.element("sound-note").text))
    finally:
        browser.close()


def drop(browser, paths):
    """Files dropped on the page, as a file manager drops them; the drop is
    no click or key, so the page gets no leave to start sound from it."""
    files = [(os.path.basename(p), base64.b64encode(open(p, "rb").read()).decode()) for p in paths]
    browser.js(
        "const transfer = new DataTransfer();"
        "for (const [name, data] of arguments[0]) {"
        "  const bytes = Uint8Array.from(atob(data), (c) => c.charCodeAt(0));"
        "  transfer.items.add(new File([bytes], name));"
        "}"
        "document.dispatchEvent(new DragEvent('drop', { dataTransfer: transfer, bubbles: true, cancelable: true }));",
        files,
    )


def dropped_waits_for_a_key():
    """Files dropped on a page that has had no click or key: listed, the
    first shown, waiting with the reason; the first key plays it."""
    browser = Browser()
    try:
        browser.run_before_pages(SESSION_RECORDER)
        browser.open(page)
        browser.wait_for("the page ready", lambda: browser.element("file").is_enabled(), 20)
        drop(browser, [first, second])
        browser.wait_for("the dropped songs listed", lambda: len(listed(browser)) == 2, 10)
        browser.wait_for("the first shown", lambda: title_shown(browser) == "first song", 10)
        note = browser.wait_for("the note", lambda: browser.element("sound-note").text, 5)
        if "click or a key" not in note:
            fail("a dropped song waiting for a key says %r" % note)
        browser.wait_for("Play offered", lambda: browser.element("play").is_enabled(), 5)
        time.sleep(0.5)
        v = view(browser)
        if v["playing"] or not browser.element("play").is_enabled():
            fail("a dropped song before any key: %s, Play %s" % (v, browser.element("play").is_enabled()))
        browser.screenshot(os.path.join(out, "dropped_waiting.png"))
        browser.driver.find_element("tag name", "body").send_keys("x")
        playing(browser, "first song", "the key after the drop")
        if browser.element("sound-note").text:
            fail("playing, the page still says %r" % browser.element("sound-note").text)
        errors = browser.console_errors()
        if errors:
            fail("console errors after the drop: %s" % errors)
    finally:
        browser.close()


browser = Browser()
try:
    browser.run_before_pages(SESSION_RECORDER)
    browser.open(page, "record-sound")
    # No start screen: the page opens ready for files.
    browser.wait_for("the page ready", lambda: browser.element("file").is_enabled(), 20)
    if browser.shown("problem"):
        fail("a browser with all the page needs is told %r" % browser.element("problem").text)
    browser.screenshot(os.path.join(out, "opened.png"))
    queue_plays_in_order(browser)
    session_drives(browser)
    clicks_and_keys(browser)
    removals(browser)
    many_channels(browser)
    end_of_queue(browser)
    errors = browser.console_errors()
    if errors:
        fail("console errors: %s" % errors)
finally:
    browser.close()

dropped_waits_for_a_key()
built_in_starts()
print("PASS")
