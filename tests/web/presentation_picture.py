#!/usr/bin/python3
"""The same frame from quillfen.html (WebGL 2 in headless Chromium, its
counter held by the page's test-clock hook as QUILLFEN_TEST_CLOCK holds
Windows') and from quillfen-capture (OpenGL on Mesa): frame 90 at 60 frames
a second (1.5 s), particle seed 1, 640x480. Fails beyond the bounds of the
Windows comparison: a mean of MAX_MEAN levels (default 2.5) or MAX_SHARE of
the pixels (default 0.2%) off by more than 48 levels.

usage: presentation_picture.py QUILLFEN.html QUILLFEN-CAPTURE IMAGE_CHECK OUT_DIR [MAX_MEAN MAX_SHARE]"""
import os
import subprocess
import sys
import time

from web_page import Browser, fail

page, capture, image_check, out = sys.argv[1:5]
max_mean = sys.argv[5] if len(sys.argv) > 5 else "2.5"
max_share = sys.argv[6] if len(sys.argv) > 6 else "0.002"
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
print("PASS: side by side in " + side_by_side)
