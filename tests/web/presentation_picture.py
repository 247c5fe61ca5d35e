#!/usr/bin/python3
"""The same frame from quillfen.html (WebGL 2 in headless Chromium, its
counter held by the page's test-clock hook as QUILLFEN_TEST_CLOCK holds
Windows') and from quillfen-capture (OpenGL on Mesa): frame 90 at 60 frames
a second (1.5 s), particle seed 1, 640x480. Fails beyond the bounds of the
Windows comparison (tests/windows/picture_match.sh): a mean of MAX_MEAN
levels (default 2.2) or MAX_SHARE of the pixels (default 0.17%) off by more
than 48 levels. The window then grows
to 1280x960, and the held frame must be drawn anew at that size: sharper
than the 640x480 picture scaled up.

usage: presentation_picture.py QUILLFEN.html QUILLFEN-CAPTURE IMAGE_CHECK OUT_DIR [MAX_MEAN MAX_SHARE]"""
import os
import subprocess
import sys
import time

from web_page import Browser, fail

page, capture, image_check, out = sys.argv[1:5]
max_mean = sys.argv[5] if len(sys.argv) > 5 else "2.2"
max_share = sys.argv[6] if len(sys.argv) > 6 else "0.0017"
os.makedirs(out, exist_ok=True)
frame = 90

frames_dir = os.path.join(out, "capture")
subprocess.run(
    [capture, "-o", frames_dir, "--fps", "60", "--seconds", "%.6f" % ((frame + 1) / 60), "--seed", "1"],
    check=True,
    capture_output=True,
)
capture_shot = os.path.join(frames_dir, "frame_%05d.png" % frame)

browser = Browser()
try:
    browser.set_viewport(640, 480)
    browser.open(page, "no-sound&test-clock=60,1,%d" % frame)
    browser.element("title").click()
    browser.wait_for("the no-sound message", lambda: browser.shown("message"), 20)
    browser.element("message").find_element("tag name", "button").click()
    # The counter stops at the frame; a few frames more and the picture holds.
    run = "return window.quillfenPresentation.frames"
    browser.wait_for("frame %d" % frame, lambda: browser.js(run) > frame + 5, 120)
    page_shot = browser.screenshot(os.path.join(out, "page.png"))
    time.sleep(0.5)
    again = browser.screenshot(os.path.join(out, "page_again.png"))
    # The window grown to twice the size: the held frame drawn anew at
    # 1280x960, sharper than the 640x480 picture scaled up.
    browser.set_viewport(1280, 960)
    time.sleep(2)
    grown = browser.screenshot(os.path.join(out, "grown.png"))
finally:
    browser.close()

with open(page_shot, "rb") as a, open(again, "rb") as b:
    if a.read() != b.read():
        fail("the picture did not hold still at frame %d" % frame)
side_by_side = os.path.join(out, "side_by_side.png")
subprocess.run(["convert", page_shot, capture_shot, "+append", side_by_side], check=False)
result = subprocess.run([image_check, "same", page_shot, capture_shot, max_mean, max_share], capture_output=True, text=True)
print(result.stdout.strip())
if result.returncode != 0:
    fail("WebGL 2 and OpenGL on Mesa draw frame %d differently (side by side: %s)" % (frame, side_by_side))
scaled_up = os.path.join(out, "page_scaled_up.png")
subprocess.run(["convert", page_shot, "-resize", "1280x960", scaled_up], check=True)
result = subprocess.run([image_check, "sharper", grown, scaled_up, "1.3"], capture_output=True, text=True)
print(result.stdout.strip())
if result.returncode != 0:
    fail("the picture was not drawn anew when the window grew to 1280x960")
print("PASS: side by side in " + side_by_side)
