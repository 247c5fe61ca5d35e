"""Headless Chromium on a page opened from disk, for the web tests.

Debian's chromium, chromium-driver and python3-selenium; each browser gets a
fresh profile and stays off the network (the pages need none)."""
import base64
import os
import shutil
import sys
import tempfile
import time

sys.path.insert(0, "/usr/lib/python3/dist-packages")
from selenium import webdriver  # noqa: E402
from selenium.webdriver.chrome.service import Service  # noqa: E402
from selenium.webdriver.common.by import By  # noqa: E402

# The browser's own chatter that says nothing about the page.
IGNORED_CONSOLE = ("favicon.ico", "GPU stall due to ReadPixels", "Automatic fallback to software WebGL")


def fail(message):
    print("FAIL: " + message)
    sys.exit(1)


class Browser:
    def __init__(self, width=1280, height=800):
        self.profile = tempfile.mkdtemp(prefix="quillfen-chromium-")
        options = webdriver.ChromeOptions()
        options.binary_location = shutil.which("chromium") or "/usr/bin/chromium"
        for argument in (
            "--headless=new",
            "--no-sandbox",
            "--enable-unsafe-swiftshader",
            "--use-angle=swiftshader",
            "--ignore-gpu-blocklist",
            "--disable-quic",
            "--no-first-run",
            "--disable-background-networking",
            "--disable-component-update",
            "--disable-sync",
            "--disable-default-apps",
            "--hide-scrollbars",
            "--force-device-scale-factor=1",
            "--user-data-dir=" + self.profile,
            "--window-size=%d,%d" % (width, height),
        ):
            options.add_argument(argument)
        options.set_capability("goog:loggingPrefs", {"browser": "ALL"})
        driver = shutil.which("chromedriver") or "/usr/bin/chromedriver"
        self.driver = webdriver.Chrome(service=Service(driver), options=options)
        self.driver.set_script_timeout(60)
        self.console = []

    def set_viewport(self, width, height):
        """The page's size in CSS pixels, exactly, at a pixel ratio of 1 (a
        headless window's own size leaves room for a frame that is not drawn)."""
        self.driver.execute_cdp_cmd(
            "Emulation.setDeviceMetricsOverride",
            {"width": width, "height": height, "deviceScaleFactor": 1, "mobile": False},
        )

    def run_before_pages(self, source):
        """A script that runs in every page opened from now on, ahead of the
        page's own (to take away what an older browser lacks); returns what
        forget_script() takes."""
        return self.driver.execute_cdp_cmd("Page.addScriptToEvaluateOnNewDocument", {"source": source})["identifier"]

    def forget_script(self, identifier):
        self.driver.execute_cdp_cmd("Page.removeScriptToEvaluateOnNewDocument", {"identifier": identifier})

    def open(self, page, query=""):
        self.driver.get("file://" + os.path.abspath(page) + (("?" + query) if query else ""))

    def choose_files(self, opener_id, input_id, paths):
        """Files chosen as a person chooses them: a click on the page's
        opener (which the page may take as leave to start sound), then the
        files in the chooser, which the browser is told not to show."""
        self.driver.execute_cdp_cmd("Page.setInterceptFileChooserDialog", {"enabled": True})
        self.element(opener_id).click()
        self.element(input_id).send_keys("\n".join(os.path.abspath(path) for path in paths))

    def js(self, script, *args):
        return self.driver.execute_script(script, *args)

    def element(self, element_id):
        return self.driver.find_element(By.ID, element_id)

    def shown(self, element_id):
        """True when the element exists and is displayed."""
        return bool(self.driver.find_elements(By.ID, element_id)) and self.element(element_id).is_displayed()

    def wait_for(self, what, check, seconds=30):
        end = time.time() + seconds
        while time.time() < end:
            value = check()
            if value:
                return value
            time.sleep(0.1)
        fail("waited %d s for %s" % (seconds, what))

    def collect_console(self):
        self.console += self.driver.get_log("browser")
        return self.console

    def console_errors(self):
        return [
            entry["message"]
            for entry in self.collect_console()
            if entry["level"] in ("SEVERE", "ERROR") and not any(text in entry["message"] for text in IGNORED_CONSOLE)
        ]

    def screenshot(self, path, element_id=None):
        if element_id:
            self.element(element_id).screenshot(path)
        else:
            self.driver.save_screenshot(path)
        return path

    def close(self):
        try:
            self.driver.quit()
        finally:
            shutil.rmtree(self.profile, ignore_errors=True)


def decode_samples(text):
    return base64.b64decode(text)
