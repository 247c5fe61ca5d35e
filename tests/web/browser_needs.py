#!/usr/bin/python3
"""Both pages in a browser that lacks what they need, and in one where the
start fails. The presentation's title stays and says why in plain words
(what is missing, and that a newer browser plays it), a click does not
leave the page blank, and after a failed start the next click starts it.
The player page, which has no start screen, says the same in place: its
controls stay closed (a file chosen or dropped opens nothing), and after a
failed start its Try again button starts it.

What an older browser lacks is taken away by a script that runs ahead of
the page's own.

usage: browser_needs.py PLAYER.html QUILLFEN.html OUT_DIR"""
import os
import sys
import time

from web_page import Browser, fail

player, presentation, out = sys.argv[1:4]
os.makedirs(out, exist_ok=True)

# Safari before 16.4 and Firefox before 113 have no DecompressionStream;
# older ones lack the AudioWorklet or WebGL 2 too.
LACKING = (
    ("player", player, "DecompressionStream", "unpack its program (DecompressionStream)"),
    ("presentation", presentation, "DecompressionStream", "unpack its program (DecompressionStream)"),
    ("player", player, "AudioWorkletNode", "play its sound (Web Audio with AudioWorklet)"),
    ("presentation", presentation, "WebGL2RenderingContext", "draw its pictures (WebGL 2)"),
)

# The next WebAssembly.instantiate fails, as a browser out of memory fails it.
FAILING_START = """
(() => {
    const instantiate = WebAssembly.instantiate;
    WebAssembly.instantiate = function () {
        WebAssembly.instantiate = instantiate;
        return Promise.reject(new RangeError("out of memory for the test"));
    };
})();
"""


def problem(browser):
    """The title's problem line, when it is shown."""
    return browser.element("problem").text if browser.shown("problem") else ""


def running(browser, name):
    if name == "player":
        return browser.js("return Boolean(window.quillfenPlayer.module())") and browser.element("file").is_enabled()
    return browser.js("return window.quillfenPresentation.frames") > 0


def try_to_start(browser, name):
    """What a person tries: a click on the presentation's title; on the
    player's page a click on "Open" and on the built-in song's button, and a
    file dropped."""
    if name != "player":
        browser.element("title").click()
        return
    browser.element("drop").click()
    browser.element("embedded").click()
    browser.js(
        "const transfer = new DataTransfer(); transfer.items.add(new File(['not a song'], 'dropped.xm'));"
        "document.dispatchEvent(new DragEvent('drop', { dataTransfer: transfer, bubbles: true, cancelable: true }));"
    )


def still_on_title(browser, name, what):
    """The problem line stays (on the presentation's title, in place on the
    player's page), and nothing behind it started."""
    time.sleep(1.5)
    if name == "player":
        if not browser.shown("player") or not problem(browser):
            fail("%s, %s: the page or its message is gone: %r" % (name, what, problem(browser)))
        offered = [c for c in ("file", "embedded") if browser.element(c).is_enabled()]
        if offered:
            fail("%s, %s: %s still offered" % (name, what, offered))
        if browser.js("return window.quillfenPlayer.queue().length"):
            fail("%s, %s: the queue took a file" % (name, what))
    elif not browser.shown("title") or not problem(browser):
        fail("%s, %s: the title or its message is gone: %r" % (name, what, problem(browser)))
    if running(browser, name):
        fail("%s, %s: the page started all the same" % (name, what))


browser = Browser(1024, 640)
try:
    for name, page, taken, words in LACKING:
        script = browser.run_before_pages("delete window.%s;" % taken)
        browser.open(page)
        shown = browser.wait_for("the message on %s without %s" % (name, taken), lambda: problem(browser), 10)
        for expected in (words, "too old", "A newer browser plays it"):
            if expected not in shown:
                fail("%s without %s says %r, not %r" % (name, taken, shown, expected))
        if browser.shown("start-hint"):
            fail("%s without %s still offers a click to start" % (name, taken))
        try_to_start(browser, name)
        still_on_title(browser, name, "without " + taken)
        shot = browser.screenshot(os.path.join(out, "%s_without_%s.png" % (name, taken)))
        print("%s without %s: %s (%s)" % (name, taken, shown, shot))
        browser.forget_script(script)

    for name, page in (("player", player), ("presentation", presentation)):
        script = browser.run_before_pages(FAILING_START)
        browser.open(page)
        # The player's page starts as it opens, the presentation on a click.
        if name != "player":
            if problem(browser) or not browser.shown("start-hint"):
                fail("%s: a browser with all it needs is told %r" % (name, problem(browser)))
            browser.element("title").click()
        shown = browser.wait_for("the failed start of the %s" % name, lambda: problem(browser), 20)
        if "did not start" not in shown or "out of memory for the test" not in shown or "try again" not in shown:
            fail("%s: a failed start says %r" % (name, shown))
        still_on_title(browser, name, "after a failed start")
        browser.screenshot(os.path.join(out, "%s_failed_start.png" % name))
        print("%s: %s" % (name, shown))
        browser.element("retry" if name == "player" else "title").click()
        browser.wait_for("the %s started on the second try" % name, lambda: running(browser, name), 30)
        if browser.shown("title" if name != "player" else "problem"):
            fail("%s: the message stays over the page that started" % name)
        browser.forget_script(script)

    errors = browser.console_errors()
    if errors:
        fail("console errors: %s" % errors)
finally:
    browser.close()
print("PASS")
