#!/usr/bin/env python3
"""Drives the built page in headless Chromium as a user would, through the
ids and data attributes the page keeps for scripts, and holds what it
shows and downloads to what palconv and unpalconv make of the same bytes.

The file opened is the test card's words inside a larger file, at an offset
given in hex, so that the bytes around them show whether they are kept.
Then each way the page once lost the user's work, or was hard to use, is
driven and held fixed (page_keeps.py, page_looks.py), a file of 256 MiB
shown whole (page_large.py), and the map of a file, its ranges and the
colours found in it held to palfind (page_map.py).
Exits 77, saying why, where the browser, its driver or selenium is missing.

Usage: page_test.py --page DIR --palconv PATH --unpalconv PATH --palfind PATH
                    --testcard PATH --screenshot PATH
"""
import argparse
import functools
import http.server
import sys
import tempfile
import threading
from pathlib import Path

import browser
import page_keeps
import page_large
import page_looks
import page_map
from page_case import FORMATS, OFFSET, Case, hex_lines


def check_swatches(case, colours, edited):
    """The page shows the file's words, and `colours`, with just `edited` marked."""
    words = case.card if not edited else None
    shown = case.swatches()
    assert [rgb for _, rgb, _ in shown] == colours, "the swatches' colours are not palconv's"
    assert [i for i, (_, _, marked) in enumerate(shown) if marked] == sorted(edited), shown
    if words is not None:
        expected = [f"{words[2 * i + 1]:02x}{words[2 * i]:02x}" for i in range(case.count)]
        assert [word for word, _, _ in shown] == expected, "the swatches' words are not the file's"


def check_patched(case, colours):
    """The patched file: the words made `colours`, everything else kept, as
    unpalconv --into makes it from a hex list of them."""
    patched = case.download("patched", "game.bin")
    (case.work / "colours.hex").write_bytes(hex_lines(colours))
    assert patched == case.unpalconv_into("colours.hex"), "the patched file is not what unpalconv --into makes"
    end = OFFSET + 2 * case.count
    assert len(patched) == len(case.file)
    assert patched[:OFFSET] == case.file[:OFFSET] and patched[end:] == case.file[end:], "bytes around changed"
    words = patched[OFFSET:end]
    assert case.palconv("hex", words, "patched.hex") == case.palconv("hex", case.words_for(colours), "want.hex")
    shown = [word for word, _, _ in case.swatches()]
    assert shown == [f"{words[2 * i + 1]:02x}{words[2 * i]:02x}" for i in range(case.count)]
    return patched


def check_exports(case, patched):
    """Every format's download is byte for byte what palconv writes from
    the patched file's words, at the offset and count."""
    range_options = [f"--offset={hex(OFFSET)}", f"--count={case.count}"]
    for format, ending in FORMATS.items():
        name = "game" + ending
        got = case.download(f"export-{format}", name)
        want = case.palconv(format, patched, name, *range_options, input="patched.bin")
        assert got == want, f"the {format} export differs from palconv's"


def check_import(case, palette, colours, edited, changed):
    """The palette file `palette`, imported, shows `colours` with `edited`
    marked, says how many words it `changed`, and the file patched is what
    unpalconv --into makes of it."""
    case.by_id("import").send_keys(str(case.work / palette))
    case.browser.wait_for(f"the colours of {palette}", lambda: [rgb for _, rgb, _ in case.swatches()] == colours)
    check_swatches(case, colours, edited)
    said = f'Import: "{palette}" gave the {case.count} words shown; {changed} of them changed'
    assert case.message() == said, case.message()
    patched = case.download("patched", "game.bin")
    assert patched == case.unpalconv_into(palette), f"{palette} is not patched in as unpalconv --into patches it"


def check_refusals(case):
    """A bad palette is refused in unpalconv's words, and a count past the
    end of the file in palconv's, each after the name of the page's field;
    the swatches stay as they were."""
    (case.work / "bad.gpl").write_bytes(b"GIMP Palette\nred green blue\n")
    said = case.first_line(case.args.unpalconv, "--into=game.bin", f"--offset={OFFSET}", f"--count={case.count}",
                           "bad.gpl", "out.bin")
    before = case.swatches()
    case.by_id("import").send_keys(str(case.work / "bad.gpl"))
    case.browser.wait_for("the refusal", case.message)
    assert case.message() == "Import: " + said, f"{case.message()!r} is not unpalconv's {said!r}"
    said_before = case.message()
    said = case.first_line(case.args.palconv, f"--offset={OFFSET}", "--count=99999", "game.bin", "out.pal")
    case.type_into("count", "99999")
    case.browser.wait_for("the refusal of the count", lambda: case.message() not in ("", said_before))
    assert case.message() == "Count: " + said, f"{case.message()!r} is not palconv's {said!r}"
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


def check_keeps(case, url):
    """Each way the page once lost the user's work, or was hard to use."""
    case.open_page(url)
    colours = page_keeps.check_view_changes(case)
    page_keeps.check_second_file(case, colours)
    page_keeps.check_reload(case, colours)
    page_keeps.check_second_file_taken(case)
    page_keeps.check_typed_stays(case, url)
    case.open_page(url)
    page_looks.check_picker(case)
    case.open_page(url)
    page_looks.check_contrast(case)
    page_looks.check_narrow(case)
    page_looks.check_no_store(case, url)
    page_large.check_large(case, url)
    errors = case.browser.console_errors()
    assert not errors, f"the console shows errors: {errors}"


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

    check_exports(case, check_patched(case, colours))

    # Palettes made elsewhere: a picture, which the browser decodes, and a
    # raw palette, padded to 256 entries, whose words the count tells.
    imported = colours[:40] + ["#00ff00"] + colours[41:]
    (case.work / "edited.png").write_bytes(case.palconv("png", case.words_for(imported), "edited.png"))
    check_import(case, "edited.png", imported, [5, 20, 40], 1)
    case.browser.driver.execute_script("window.scrollTo(0, 0)")
    case.browser.driver.save_screenshot(case.args.screenshot)
    raw = imported[:3] + ["#0000ff"] + imported[4:]
    (case.work / "edited.pal").write_bytes(case.palconv("raw", case.words_for(raw), "edited.pal"))
    check_import(case, "edited.pal", raw, [3, 5, 20, 40], 1)
    # Adobe's swatches, told by their content and by their names.
    aco = raw[:8] + ["#ff00ff"] + raw[9:]
    (case.work / "edited.aco").write_bytes(case.palconv("aco", case.words_for(aco), "edited.aco"))
    check_import(case, "edited.aco", aco, [3, 5, 8, 20, 40], 1)
    ase = aco[:9] + ["#ffff00"] + aco[10:]
    (case.work / "edited.ase").write_bytes(case.palconv("ase", case.words_for(ase), "edited.ase"))
    check_import(case, "edited.ase", ase, [3, 5, 8, 9, 20, 40], 1)

    check_refusals(case)
    check_requests(case, own[0], own)
    errors = case.browser.console_errors()
    assert not errors, f"the console shows errors: {errors}"
    check_keeps(case, own[0])
    page_map.check_map(case, own[0])
    case.browser.driver.save_screenshot(str(Path(case.args.screenshot).with_name("page-map.png")))
    check_served(case)
    errors = case.browser.console_errors()
    assert not errors, f"the console shows errors: {errors}"


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    for name in ["page", "palconv", "unpalconv", "palfind", "testcard", "screenshot"]:
        parser.add_argument(f"--{name}", required=True)
    args = parser.parse_args()
    args.palconv, args.unpalconv, args.palfind = (str(Path(path).resolve())
                                                  for path in (args.palconv, args.unpalconv, args.palfind))
    with tempfile.TemporaryDirectory(prefix="palconv-page-") as work:
        case = Case(args, Path(work))
        try:
            with browser.Browser(case.work / "downloads") as case.browser:
                test(case)
        except browser.Missing as missing:
            print(f"skipped: {missing}")
            return browser.SKIP
    print("the page shows, recolours, exports and patches as palconv and unpalconv do, and finds as palfind does")
    return 0


if __name__ == "__main__":
    sys.exit(main())
