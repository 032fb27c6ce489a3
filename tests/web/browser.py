"""Headless Chromium, driven by chromedriver through selenium, for the page's
tests and its benchmark: a fresh profile each time, downloads into a folder
of the caller's, every request and console line logged, and every wait
bounded.
"""
import json
import os
import shutil
import tempfile
import time
from pathlib import Path

SKIP = 77
WAIT_SECONDS = 15
SETTLE_SECONDS = 0.3


class Missing(Exception):
    """What the machine lacks to run a browser, said in the exception."""


def find_program(setting, *names):
    """The program named by the environment variable `setting`, or the first
    of `names` on PATH."""
    chosen = os.environ.get(setting)
    if chosen:
        return chosen
    for name in names:
        found = shutil.which(name)
        if found:
            return found
    raise Missing(f"none of {', '.join(names)} is on PATH (or set {setting})")


class Browser:
    """One headless Chromium with a fresh profile; downloads go to
    `downloads`. Use as a context manager, which ends the browser."""

    def __init__(self, downloads):
        try:
            from selenium import webdriver
            from selenium.webdriver.chrome.service import Service
        except ImportError as error:
            raise Missing(f"selenium cannot be imported ({error}): install python3-selenium") from error
        chromium = find_program("PALCONV_CHROMIUM", "chromium", "chromium-browser", "google-chrome")
        driver = find_program("PALCONV_CHROMEDRIVER", "chromedriver")
        self.profile = tempfile.mkdtemp(prefix="palconv-chromium-")
        options = webdriver.ChromeOptions()
        options.binary_location = chromium
        for flag in ["--headless", "--disable-gpu", "--disable-quic", "--no-first-run",
                     "--disable-background-networking", "--disable-component-update", "--disable-sync",
                     "--window-size=1000,760", f"--user-data-dir={self.profile}"]:
            options.add_argument(flag)
        # The sandbox cannot start as root; as anyone else it stays on.
        if os.geteuid() == 0:
            options.add_argument("--no-sandbox")
        options.add_experimental_option("prefs", {
            "download.default_directory": str(downloads),
            "download.prompt_for_download": False,
            "profile.default_content_setting_values.automatic_downloads": 1,
        })
        options.set_capability("goog:loggingPrefs", {"performance": "ALL", "browser": "ALL"})
        try:
            self.driver = webdriver.Chrome(service=Service(driver), options=options)
        except Exception:
            shutil.rmtree(self.profile, ignore_errors=True)
            raise
        self.driver.set_page_load_timeout(WAIT_SECONDS)
        self.driver.set_script_timeout(WAIT_SECONDS)
        self.driver.execute_cdp_cmd("Browser.setDownloadBehavior",
                                    {"behavior": "allow", "downloadPath": str(downloads)})
        self.downloads = Path(downloads)

    def __enter__(self):
        return self

    def __exit__(self, *_):
        try:
            self.driver.quit()
        finally:
            shutil.rmtree(self.profile, ignore_errors=True)

    def wait_for(self, what, test, seconds=WAIT_SECONDS):
        """The first true value of `test()` within `seconds`; fails, saying
        `what` was awaited, if none comes."""
        deadline = time.monotonic() + seconds
        while True:
            value = test()
            if value:
                return value
            if time.monotonic() > deadline:
                raise AssertionError(f"waited {seconds} s for {what}")
            time.sleep(0.02)

    def download(self, name, start):
        """The bytes of the download `name`, once `start()` has made it and
        the browser has written it: Chromium writes NAME.crdownload and
        renames it NAME at the end."""
        path = self.downloads / name
        path.unlink(missing_ok=True)
        start()
        self.wait_for(f"the download {name}",
                      lambda: path.exists() and not any(self.downloads.glob("*.crdownload")))
        # Chromium drops a download started at once after another one,
        # about one in ten: it is not the page's to see.
        time.sleep(SETTLE_SECONDS)
        return path.read_bytes()

    def requests(self, document):
        """Every URL that the page at `document` asked for, itself included,
        since the last call; not the browser's own pages, such as the new
        tab page that a fresh profile opens with."""
        urls = []
        for entry in self.driver.get_log("performance"):
            message = json.loads(entry["message"])["message"]
            if message.get("method") == "Network.requestWillBeSent" and \
                    message["params"].get("documentURL") == document:
                urls.append(message["params"]["request"]["url"])
        return urls

    def console_errors(self):
        """The console's lines of level SEVERE since the last call."""
        return [entry["message"] for entry in self.driver.get_log("browser") if entry["level"] == "SEVERE"]
