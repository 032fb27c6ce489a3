#!/usr/bin/env python3
"""Drives the built page in headless Chromium as a user would, through the
ids and data attributes the page keeps for scripts, and holds what it
shows and downloads to what palconv and unpalconv make of the same bytes.

The file opened is the test card's words inside a larger file, at an offset
given in hex, so that the bytes around them show whether they are kept.
Exits 77, saying why, where the browser, its driver or selenium is missing.

Usage: page_test.py --page DIR --palconv PATH --unpalconv PATH
                    --testcard PATH --screenshot PATH
"""
import argparse
import functools
import http.server
import subprocess
import sys
import tempfile
import threading
from pathlib import Path

import browser

FORMATS = {"raw": ".pal", "act": ".act", "jasc": "-jasc.pal", "riff": "-riff.pal", "gpl": ".gpl",
           "hex": ".hex", "paintnet": ".txt", "png": ".png"}
OFFSET = 100
# Odd, so that the file ends in a lone byte after the words.
AFTER = 51
RUN_SECONDS = 30


def run(*command, cwd):
    """Runs a program to its end; its standard output."""
    return subprocess.run(command, cwd=cwd, capture_output=True, timeout=RUN_SECONDS, check=True).stdout


def hex_lines(colours):
    return "".join(colour[1:] + "\n" for colour in colours).encode()


class Case:
    def __init__(self, args, work):
        self.args = args
        self.work = work
        self.card = Path(args.testcard).read_bytes()
        self.count = len(self.card) // 2
        self.file = bytes(range(OFFSET)) + self.card + bytes(255 - i for i in range(AFTER))
        (work / "game.bin").write_bytes(self.file)
        (work / "downloads").mkdir()
        self.browser = None

    def palconv(self, format, words, name):
        """The palette `palconv --format=FORMAT` writes for `words` into a
        file called `name`."""
        (self.work / "words.bin").write_bytes(words)
        run(self.args.palconv, f"--format={format}", "words.bin", name, cwd=self.work)
        return (self.work / name).read_bytes()

    def words_for(self, colours):
        """The words unpalconv makes of a hex list of `colours`."""
        (self.work / "colours.hex").write_bytes(hex_lines(colours))
        run(self.args.unpalconv, "colours.hex", "colours.bin", cwd=self.work)
        return (self.work / "colours.bin").read_bytes()

    def card_colours(self):
        lines = self.palconv("hex", self.card, "card.hex").decode().split()
        return ["#" + line for line in lines[:self.count]]

    # The page.
    def find(self, selector):
        return self.browser.driver.find_elements("css selector", selector)

    def by_id(self, name):
        return self.browser.driver.find_element("id", name)

    def swatches(self):
        return [(s.get_attribute("data-word"), s.get_attribute("data-rgb"), "edited" in s.get_attribute("class"))
                for s in self.find("#swatches .swatch")]

    def message(self):
        return self.by_id("message").text

    def type_into(self, name, text):
        from selenium.webdriver.common.keys import Keys
        field = self.by_id(name)
        field.clear()
        field.send_keys(text + Keys.TAB)

    def open_page(self, url):
        driver = self.browser.driver
        driver.get(url)
        self.browser.wait_for("the module to load",
                              lambda: driver.execute_script("return 'ready' in document.body.dataset")
                              or self.message())
        assert self.message() == "", self.message()
        self.by_id("file").send_keys(str(self.work / "game.bin"))
        self.browser.wait_for("the swatches", lambda: self.find("#swatches .swatch"))
        self.type_into("offset", hex(OFFSET))
        self.type_into("count", str(self.count))
        self.browser.wait_for("one swatch a word", lambda: len(self.find("#swatches .swatch")) == self.count)

    def recolour_by_keyboard(self, index):
        """Recolours swatch `index` from the keyboard alone: arrows to it,
        Enter, one colour down, Enter. The colour taken."""
        from selenium.webdriver.common.keys import Keys
        driver = self.browser.driver
        first = self.find("#swatches .swatch")[0]
        driver.execute_script("arguments[0].focus()", first)
        active = driver.switch_to.active_element
        active.send_keys(*[Keys.ARROW_RIGHT] * index, Keys.ENTER)
        self.browser.wait_for("the picker", lambda: self.by_id("picker-dialog").is_displayed())
        driver.switch_to.active_element.send_keys(Keys.ARROW_DOWN)
        colour = driver.switch_to.active_element.get_attribute("data-rgb")
        assert colour, "no colour of the picker has the focus"
        driver.switch_to.active_element.send_keys(Keys.ENTER)
        self.browser.wait_for("the picker to close", lambda: not self.by_id("picker-dialog").is_displayed())
        focused = driver.switch_to.active_element.get_attribute("data-index")
        assert focused == str(index), f"the focus went back to {focused}, not swatch {index}"
        return colour

    def recolour_by_click(self, index, colour):
        self.find("#swatches .swatch")[index].click()
        self.browser.wait_for("the picker", lambda: self.by_id("picker-dialog").is_displayed())
        self.find(f'#picker .colour[data-rgb="{colour}"]')[0].click()

    def download(self, control, name):
        return self.browser.download(name, lambda: self.by_id(control).click())


def check_swatches(case, colours, edited):
    """The page shows the file's words, and `colours`, with just `edited` marked."""
    words = case.card if not edited else None
    shown = case.swatches()
    assert [rgb for _, rgb, _ in shown] == colours, "the swatches' colours are not palconv's"
    assert [i for i, (_, _, marked) in enumerate(shown) if marked] == sorted(edited), shown
    if words is not None:
        expected = [f"{words[2 * i + 1]:02x}{words[2 * i]:02x}" for i in range(case.count)]
        assert [word for word, _, _ in shown] == expected, "the swatches' words are not the file's"


def unpalconv_into(case, colours):
    """What `unpalconv --into` makes of the file with a hex list of
    `colours` for its words; None from an unpalconv that has no --into."""
    usage = subprocess.run([case.args.unpalconv, "--help"], capture_output=True, timeout=RUN_SECONDS).stdout
    if b"--into" not in usage:
        print("unpalconv has no --into: the patched file is held to its colours and the bytes around them")
        return None
    (case.work / "colours.hex").write_bytes(hex_lines(colours))
    run(case.args.unpalconv, "--into", "game.bin", f"--offset={OFFSET}", f"--count={case.count}", "colours.hex",
        "into.bin", cwd=case.work)
    return (case.work / "into.bin").read_bytes()


def check_patched(case, colours):
    """The patched file: the words made `colours`, everything else kept, as
    unpalconv --into makes it."""
    patched = case.download("patched", "game.bin")
    into = unpalconv_into(case, colours)
    assert into is None or patched == into, "the patched file is not what unpalconv --into makes"
    end = OFFSET + 2 * case.count
    assert len(patched) == len(case.file)
    assert patched[:OFFSET] == case.file[:OFFSET] and patched[end:] == case.file[end:], "bytes around changed"
    words = patched[OFFSET:end]
    assert case.palconv("hex", words, "patched.hex") == case.palconv("hex", case.words_for(colours), "want.hex")
    shown = [word for word, _, _ in case.swatches()]
    assert shown == [f"{words[2 * i + 1]:02x}{words[2 * i]:02x}" for i in range(case.count)]
    return patched


def check_exports(case, colours):
    """Every format's download is byte for byte palconv's for the same words."""
    words = case.words_for(colours)
    for format, ending in FORMATS.items():
        name = "game" + ending
        got = case.download(f"export-{format}", name)
        assert got == case.palconv(format, words, name), f"the {format} export differs from palconv's"


def check_refusals(case):
    """A bad palette is refused in unpalconv's words; a count past the end
    of the file is refused, and the swatches stay as they were."""
    bad = case.work / "bad.gpl"
    bad.write_bytes(b"GIMP Palette\nred green blue\n")
    said = subprocess.run([case.args.unpalconv, "bad.gpl", "out.bin"], cwd=case.work, capture_output=True,
                          timeout=RUN_SECONDS).stdout.decode().splitlines()[0]
    before = case.swatches()
    case.by_id("import").send_keys(str(bad))
    case.browser.wait_for("the refusal", case.message)
    assert case.message() == said, f"{case.message()!r} is not unpalconv's {said!r}"
    case.type_into("count", "99999")
    case.browser.wait_for("the refusal of the count", lambda: "99999" in case.message())
    assert case.swatches() == before


class QuietHandler(http.server.SimpleHTTPRequestHandler):
    def log_message(self, *_):
        pass


def check_requests(case, page, own):
    """The page at `page` asked for its own files, `own`, and nothing else."""
    asked = case.browser.requests(page)
    assert set(own) <= set(asked), f"the log shows none of the page's own files: {asked}"
    strays = [url for url in asked if url not in own and not url.startswith(("blob:", "data:"))]
    assert not strays, f"the page asked for more than its own files: {strays}"


def check_served(case):
    """Served by a static server on the loopback, the page works as it does
    from file://."""
    handler = functools.partial(QuietHandler, directory=case.args.page)
    with http.server.ThreadingHTTPServer(("127.0.0.1", 0), handler) as server:
        threading.Thread(target=server.serve_forever, daemon=True).start()
        try:
            root = f"http://127.0.0.1:{server.server_port}/"
            case.open_page(root + "index.html")
            check_swatches(case, case.card_colours(), [])
            check_requests(case, root + "index.html", [root + "index.html", root + "palconv.js"])
        finally:
            server.shutdown()


def test(case):
    from selenium.webdriver.common.keys import Keys
    own = [(Path(case.args.page) / name).resolve().as_uri() for name in ["index.html", "palconv.js"]]
    case.open_page(own[0])
    colours = case.card_colours()
    check_swatches(case, colours, [])

    colours[5] = case.recolour_by_keyboard(5)
    case.recolour_by_click(20, "#ff0000")
    colours[20] = "#ff0000"
    check_swatches(case, colours, [5, 20])
    undone = case.card_colours()[20]
    case.browser.driver.switch_to.active_element.send_keys(Keys.CONTROL, "z")
    check_swatches(case, colours[:20] + [undone] + colours[21:], [5])
    case.by_id("redo").click()
    check_swatches(case, colours, [5, 20])

    check_exports(case, colours)
    check_patched(case, colours)

    # A palette made elsewhere, as a picture: the browser decodes it.
    imported = colours[:40] + ["#00ff00"] + colours[41:]
    (case.work / "edited.png").write_bytes(case.palconv("png", case.words_for(imported), "edited.png"))
    case.by_id("import").send_keys(str(case.work / "edited.png"))
    case.browser.wait_for("the imported colour", lambda: case.swatches()[40][1] == "#00ff00")
    check_swatches(case, imported, [5, 20, 40])
    assert case.message() == ""
    case.browser.driver.execute_script("window.scrollTo(0, 0)")
    case.browser.driver.save_screenshot(case.args.screenshot)

    check_refusals(case)
    check_requests(case, own[0], own)
    errors = case.browser.console_errors()
    assert not errors, f"the console shows errors: {errors}"
    check_served(case)
    errors = case.browser.console_errors()
    assert not errors, f"the console shows errors: {errors}"


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    for name in ["page", "palconv", "unpalconv", "testcard", "screenshot"]:
        parser.add_argument(f"--{name}", required=True)
    args = parser.parse_args()
    args.palconv, args.unpalconv = (str(Path(path).resolve()) for path in (args.palconv, args.unpalconv))
    with tempfile.TemporaryDirectory(prefix="palconv-page-") as work:
        case = Case(args, Path(work))
        try:
            with browser.Browser(case.work / "downloads") as case.browser:
                test(case)
        except browser.Missing as missing:
            print(f"skipped: {missing}")
            return browser.SKIP
    print("the page shows, recolours, exports and patches as palconv and unpalconv do")
    return 0


if __name__ == "__main__":
    sys.exit(main())
