#!/usr/bin/python3
"""The sound quillfen.html hands its AudioWorklet, recorded by the page's
record-sound hook, equals `quillfen-xm render --embedded` bit for bit over
at least the first 10 seconds, though the tab spends 6 of them hidden
behind another (no frames then, and timers about once a second): the
worklet never runs dry.

usage: presentation_sound.py QUILLFEN.html QUILLFEN-XM AUDIO_CHECK OUT_DIR"""
import os
import subprocess
import sys
import time

from web_page import Browser, decode_samples, fail

page, xm_tool, audio_check, out = sys.argv[1:5]
os.makedirs(out, exist_ok=True)
seconds = 10
frames = 44100 * seconds + 4000  # and the comparison's probe

render = os.path.join(out, "render.wav")
subprocess.run([xm_tool, "render", "--embedded", "-o", render, "--seconds", str(seconds + 2)], check=True)

browser = Browser()
try:
    browser.set_viewport(640, 480)
    browser.open(page, "record-sound")
    browser.element("title").click()
    run = "return window.quillfenPresentation.frames"
    browser.wait_for("the first frames", lambda: browser.js(run) > 3)
    played_before, frames_before = browser.js("return QuillfenPlatform.sound.played"), browser.js(run)
    page_tab = browser.driver.current_window_handle
    browser.driver.switch_to.new_window("tab")
    time.sleep(6)
    browser.driver.close()
    browser.driver.switch_to.window(page_tab)
    hidden_frames = browser.js(run) - frames_before
    played_hidden = (browser.js("return QuillfenPlatform.sound.played") - played_before) / 44100
    print("hidden 6 s: %d frames drawn, %.2f s of sound played" % (hidden_frames, played_hidden))
    if played_hidden < 5:
        fail("the sound stalled while the tab was hidden: %.2f s played in 6 s" % played_hidden)
    recorded = "return QuillfenPlatform.sound.recording.reduce((sum, pcm) => sum + pcm.length / 2, 0)"
    browser.wait_for("%d s of sound handed over" % seconds, lambda: browser.js(recorded) >= frames, 60)
    samples = decode_samples(browser.js("return QuillfenPlatform.sound.recorded(arguments[0])", frames))
    underruns = browser.js("return QuillfenPlatform.sound.underruns")
    if underruns:
        fail("the worklet ran dry %d times" % underruns)
finally:
    browser.close()

device = os.path.join(out, "handed.raw")
with open(device, "wb") as f:
    f.write(samples)
result = subprocess.run([audio_check, "starts", device, render, str(seconds)], capture_output=True, text=True)
print(result.stdout.strip())
if result.returncode != 0:
    fail("the page's sound differs from the render: %s" % (result.stdout + result.stderr).strip())
print("PASS")
