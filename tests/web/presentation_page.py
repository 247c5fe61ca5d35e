#!/usr/bin/python3
"""quillfen.html from disk in headless Chromium: a still title until a
click; then the band, a lit moving scene and the scroll text on the canvas,
the picture 4:3 and pillarboxed at the window's size; a resized window
followed; no console errors (WebGL's warnings count as errors); Escape
shows the closing screen, from which the presentation runs again. Sound
the browser stops behind the page's back is said on the page, and a click
brings it back. Without Web Audio the presentation's own message is on the
page, answered, and the run goes on silent. Prints click to first frame and frames per second.

usage: presentation_page.py QUILLFEN.html IMAGE_CHECK OUT_DIR"""
import os
import subprocess
import sys
import time

from web_page import Browser, fail

page, image_check, out = sys.argv[1:4]
os.makedirs(out, exist_ok=True)


def check(*args):
    result = subprocess.run([image_check] + list(args), capture_output=True, text=True)
    print(" ".join(os.path.basename(a) for a in args) + ": " + (result.stdout + result.stderr).strip())
    return result.returncode == 0


def run_state(browser):
    return browser.js("return Object.assign({}, window.quillfenPresentation)")


def frames(browser):
    return run_state(browser)["frames"]


def shot(browser, name):
    return browser.screenshot(os.path.join(out, name))


def console_clean(browser, when):
    problems = browser.console_errors() + [
        e["message"] for e in browser.console if "WebGL" in e["message"] or "GL_INVALID" in e["message"]
    ]
    if problems:
        fail("console errors %s: %s" % (when, sorted(set(problems))[:5]))


browser = Browser()
try:
    # 1200x720 holds a 960x720 picture with bars of 120 pixels at the sides.
    browser.set_viewport(1200, 720)
    browser.open(page)
    time.sleep(1)
    if frames(browser) != 0 or not browser.element("title").is_displayed():
        fail("the page does not wait on its title screen")
    shot(browser, "title.png")

    browser.element("title").click()
    browser.wait_for("the first frame", lambda: frames(browser) > 0)
    state = run_state(browser)
    first_frame_ms = state["firstFrameAt"] - state["startedAt"]
    time.sleep(1)
    band_shot = shot(browser, "band.png")
    if not check("band", band_shot):
        fail("the band is not on the canvas as the picture says")
    if not check("pillarbox", band_shot):
        fail("the 4:3 picture is not pillarboxed in the window's middle")
    scene_a = shot(browser, "scene_a.png")
    time.sleep(0.7)
    scene_b = shot(browser, "scene_b.png")
    if not check("scene", scene_a, scene_b):
        fail("no lit, moving scene below the band")
    start_frames, start_time = frames(browser), time.time()
    browser.wait_for("the scroll text", lambda: check("text", shot(browser, "text.png"), "208", "480", "300"), 20)
    fps = (frames(browser) - start_frames) / (time.time() - start_time)

    # A window made smaller, then larger: the canvas follows (the picture
    # drawn anew at the new size is checked on a held frame by
    # presentation_picture.py).
    canvas_size = "const c = document.getElementById('canvas'); return [c.width, c.height, innerWidth, innerHeight]"
    for width, height in ((800, 600), (1280, 960)):
        browser.set_viewport(width, height)
        time.sleep(1.5)
        size = browser.js(canvas_size)
        if size != [width, height, width, height]:
            fail("the canvas did not follow the window to %dx%d: %s" % (width, height, size))
        resized = shot(browser, "resized_%dx%d.png" % (width, height))
        if not check("band", resized):
            fail("no band after the window was resized to %dx%d" % (width, height))
    console_clean(browser, "while running")

    # The browser stops the sound behind the page's back (another device
    # took it): the page says so, and a click brings the sound back.
    browser.js("QuillfenPlatform.sound.context.suspend()")
    browser.wait_for("the note that the sound stopped", lambda: browser.shown("sound-stopped"), 5)
    shot(browser, "sound_stopped.png")
    browser.element("sound-stopped").click()
    browser.wait_for("the sound back", lambda: browser.js("return QuillfenPlatform.sound.context.state") == "running", 5)
    if browser.shown("sound-stopped"):
        fail("the note that the sound stopped stays after the click")

    browser.driver.find_element("tag name", "body").send_keys("\ue00c")  # Escape
    browser.wait_for("the closing screen", lambda: browser.shown("closing"), 10)
    if run_state(browser)["exitCode"] != 0:
        fail("the run ended with %s" % run_state(browser)["exitCode"])
    shot(browser, "closing.png")
    browser.element("again").click()
    browser.wait_for("a second run", lambda: run_state(browser)["runs"] == 2 and frames(browser) > 10)
    if browser.element("closing").is_displayed():
        fail("the closing screen stays over the second run")
    console_clean(browser, "after watching again")
finally:
    browser.close()

# The presentation's own message when Web Audio is refused, then silence.
browser = Browser()
try:
    browser.open(page, "no-sound")
    browser.element("title").click()
    browser.wait_for("the message", lambda: browser.shown("message"), 20)
    text = browser.element("message").text
    if "Error during initialization of sound output" not in text:
        fail("the message says %r" % text)
    shot(browser, "no_sound_message.png")
    browser.element("message").find_element("tag name", "button").click()
    browser.wait_for("frames without sound", lambda: frames(browser) > 10)
    if not check("band", shot(browser, "no_sound_running.png")):
        fail("no band on the silent run")
    console_clean(browser, "without sound")
finally:
    browser.close()

print("budget: click to first frame %.0f ms, %.1f frames per second (1200x720, SwiftShader)" % (first_frame_ms, fps))
print("PASS")
