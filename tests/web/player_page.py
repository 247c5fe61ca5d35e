#!/usr/bin/python3
"""player.html from disk in headless Chromium: a test song opened through the
file picker plays, its title shows and the view moves; a damaged file (a
channel count out of range) and a file that is no XM get the loader's reason on the page (the same words
quillfen-xm gives), and the next good file plays; no console errors.

usage: player_page.py PLAYER.html QUILLFEN-XM WRITE_TEST_SONG OUT_DIR"""
import os
import subprocess
import sys
import time

from web_page import Browser, fail

page, xm_tool, write_song, out = sys.argv[1:5]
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
    shown = browser.element("position").text
    if "row %d" % later["row"] not in shown and "row" not in shown:
        fail("%s: the page does not show the position: %r" % (what, shown))


browser = Browser()
try:
    browser.open(page)
    browser.element("title").click()
    browser.wait_for("the player", lambda: browser.element("player").is_displayed())

    open_file(browser, song)
    browser.wait_for("the title", lambda: browser.element("song-title").text == "quillfen test song")
    if "4 channels" not in browser.element("song-meta").text:
        fail("the song's description: %r" % browser.element("song-meta").text)
    plays(browser, "the test song")
    browser.screenshot(os.path.join(out, "playing.png"))

    for path in (damaged, not_xm):
        reason = loader_reason(path)
        open_file(browser, path)
        shown = browser.wait_for("the refusal of " + path, lambda: browser.element("refusal").text)
        if reason not in shown or os.path.basename(path) not in shown:
            fail("for %s the page says %r, the loader %r" % (path, shown, reason))
        print("refused %s: %s" % (os.path.basename(path), shown))
    browser.screenshot(os.path.join(out, "refused.png"))

    open_file(browser, song)
    browser.wait_for("the refusal to go", lambda: browser.element("refusal").text == "")
    plays(browser, "the test song after the refusals")

    errors = browser.console_errors()
    if errors:
        fail("console errors: %s" % errors)
finally:
    browser.close()
print("PASS")
