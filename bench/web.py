#!/usr/bin/env python3
"""Measures the web page: the module's size gzipped; the time from choosing
a 128-byte file to its swatches drawn, in headless Chromium; the time from
choosing a 64 MiB file to its map drawn, and to palfind's ranges listed and
marked on it, with the longest task on the page's thread meanwhile; the longest
task on the page's thread with 256 MiB shown whole, and a pick's time; and
64 MiB of colour words converted by the module under Node's WASI against
native palconv, alternating so that the machine's drift hits both alike.

Builds the web and release presets first. Needs node, and for the browser
Debian's chromium, chromium-driver and python3-selenium; run by a Python
that cannot import selenium, it runs itself again under Debian's.
"""
import argparse
import gzip
import json
import os
import statistics
import subprocess
import sys
import tempfile
import time
from pathlib import Path

ROOT = Path(__file__).resolve().parent.parent
MODULE = ROOT / "build" / "wasm" / "palconv.wasm"
PAGE = ROOT / "build" / "web" / "index.html"
PALCONV = ROOT / "build" / "release" / "palconv"
MIB = 1 << 20
sys.path.insert(0, str(ROOT / "tests" / "web"))

# Stamps the moment a file is chosen, before the page's own handler runs,
# and the first frame after the swatches are in the page.
WATCH = """
document.addEventListener("change", () => { window.chosenAt = performance.now(); }, true);
new MutationObserver((changes, observer) => {
  if (document.querySelectorAll("#swatches .swatch").length === 0) return;
  observer.disconnect();
  requestAnimationFrame(() => setTimeout(() => { window.drawnIn = performance.now() - window.chosenAt; }));
}).observe(document.getElementById("swatches"), { childList: true });
"""

# The same for the map: the first frame after it is drawn, and after
# palfind's ranges are listed; the longest task on the page's thread since
# the file was chosen.
WATCH_MAP = """
window.longestTask = 0;
new PerformanceObserver((list) => {
  for (const entry of list.getEntries()) window.longestTask = Math.max(window.longestTask, entry.duration);
}).observe({ type: "longtask" });
document.addEventListener("change", () => { window.chosenAt = performance.now(); window.longestTask = 0; }, true);
const stamp = (id, name, done) => new MutationObserver((changes, observer) => {
  if (!done()) return;
  observer.disconnect();
  requestAnimationFrame(() => setTimeout(() => { window[name] = performance.now() - window.chosenAt; }));
}).observe(document.getElementById(id), { childList: true });
stamp("marks", "mapIn", () => true);
stamp("ranges", "rangesIn", () => document.getElementById("finding").textContent.includes("like colour words"));
"""


def build():
    for preset in ["web", "release"]:
        subprocess.run(["cmake", "--preset", preset], cwd=ROOT, check=True, stdout=subprocess.DEVNULL)
    subprocess.run(["cmake", "--build", "--preset", "web"], cwd=ROOT, check=True, stdout=subprocess.DEVNULL)
    subprocess.run(["cmake", "--build", "--preset", "release", "--target", "palconv", "palfind"], cwd=ROOT, check=True,
                   stdout=subprocess.DEVNULL)


def open_to_drawn(rounds, work):
    """Median milliseconds from choosing a 128-byte file to its swatches
    drawn, each round on a freshly loaded page."""
    import browser
    small = work / "128B.bin"
    small.write_bytes(os.urandom(128))
    times = []
    with browser.Browser(work) as chromium:
        driver = chromium.driver
        for _ in range(rounds):
            driver.get(PAGE.as_uri())
            chromium.wait_for("the module", lambda: driver.execute_script("return 'ready' in document.body.dataset"))
            driver.execute_script(WATCH)
            driver.find_element("id", "file").send_keys(str(small))
            times.append(chromium.wait_for("the swatches", lambda: driver.execute_script("return window.drawnIn")))
    return statistics.median(times)


def map_of_large(rounds, work):
    """Medians over `rounds` freshly loaded pages, in milliseconds, from
    choosing a 64 MiB file of random bytes, with the test card's words at
    every MiB, to its map drawn, and to palfind's ranges listed and marked;
    the longest task on the page's thread meanwhile, the largest of all."""
    import browser
    card = (ROOT / "examples" / "testcard.bin").read_bytes()
    large = work / "64MiB.bin"
    with large.open("wb") as out:
        for _ in range(64):
            out.write(card + os.urandom(MIB - len(card)))
    figures = {"map": [], "ranges": [], "longest": []}
    with browser.Browser(work) as chromium:
        driver = chromium.driver
        for _ in range(rounds):
            driver.get(PAGE.as_uri())
            chromium.wait_for("the module", lambda: driver.execute_script("return 'ready' in document.body.dataset"))
            driver.execute_script(WATCH_MAP)
            driver.find_element("id", "file").send_keys(str(large))
            figures["map"].append(chromium.wait_for("the map", lambda: driver.execute_script("return window.mapIn"),
                                                    seconds=60))
            figures["ranges"].append(chromium.wait_for(
                "the ranges", lambda: driver.execute_script("return window.rangesIn"), seconds=120))
            figures["longest"].append(driver.execute_script("return window.longestTask"))
    large.unlink()
    return {"map": statistics.median(figures["map"]), "ranges": statistics.median(figures["ranges"]),
            "longest": max(figures["longest"])}


def responsive(work):
    """On 256 MiB shown whole, in headless Chromium: the longest task on
    the page's thread while it opens, and while it is scrolled through end
    to end and a word recoloured; and the milliseconds of that pick."""
    import browser
    from common import write_random
    from page_large import PICK_TIME, SCROLL_AND_WAIT, SIZE, WATCH, WHOLE
    from selenium.webdriver.common.keys import Keys
    big = work / "256MiB.bin"
    write_random(big, SIZE)
    with browser.Browser(work) as chromium:
        driver = chromium.driver
        driver.execute_cdp_cmd("Page.addScriptToEvaluateOnNewDocument", {"source": WATCH})
        driver.get(PAGE.as_uri())
        chromium.wait_for("the module", lambda: driver.execute_script("return 'ready' in document.body.dataset"))
        driver.find_element("id", "count").send_keys(str(WHOLE) + Keys.TAB)
        driver.find_element("id", "file").send_keys(str(big))
        chromium.wait_for("the whole file", lambda: driver.find_element("id", "opened").text.endswith(
            f"{WHOLE:,} words shown, from byte 0"), seconds=60)
        longest = "const l = window.longestTask; window.longestTask = 0; return l"
        opening = driver.execute_script(longest)
        scroller = driver.find_element("id", "swatch-scroller")
        for step in range(101):
            driver.execute_async_script(SCROLL_AND_WAIT, scroller, step / 100)
        driver.find_elements("css selector", "#swatches .swatch")[-1].click()
        chromium.wait_for("the picker", lambda: driver.find_element("id", "picker-dialog").is_displayed())
        picking = driver.execute_script(PICK_TIME, driver.find_elements("css selector", "#picker .colour")[9])
        figures = {"opening": opening, "scrolling": driver.execute_script(longest), "picking": picking}
    big.unlink()
    return figures


def module_against_native(rounds, work):
    """Median milliseconds of palconv, and of the module under Node, on the
    same 64 MiB of random colour words, each writing a raw palette: for the
    module, each run's first conversion in a fresh instance, the median of
    the runs after it in the same instance, of their conversions alone, and
    of runs in 64 KiB blocks as palconv converts."""
    words = work / "64MiB.bin"
    words.write_bytes(os.urandom(64 * MIB))
    figures = {"native": [], "first": [], "whole": [], "conversion": [], "streamed": []}
    for _ in range(rounds):
        start = time.perf_counter()
        subprocess.run([str(PALCONV), str(words), str(work / "native.pal")], check=True)
        figures["native"].append((time.perf_counter() - start) * 1000)
        module = json.loads(subprocess.run(
            ["node", "--no-warnings", str(ROOT / "bench" / "wasm_words.mjs"), str(MODULE), str(words),
             str(work / "module.pal"), "3"], check=True, capture_output=True, text=True).stdout)
        for name in ["first", "whole", "conversion", "streamed"]:
            figures[name].append(module[name])
    if (work / "native.pal").read_bytes() != (work / "module.pal").read_bytes():
        sys.exit("the module's palette differs from palconv's")
    return {name: statistics.median(values) for name, values in figures.items()}


def main(argv=None):
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--rounds", type=int, default=9, help="rounds of each measure")
    args = parser.parse_args(argv)
    try:
        import selenium  # noqa: F401
    except ImportError:
        if sys.executable != "/usr/bin/python3" and Path("/usr/bin/python3").exists():
            os.execv("/usr/bin/python3", ["/usr/bin/python3", __file__, f"--rounds={args.rounds}"])
    build()
    size = len(gzip.compress(MODULE.read_bytes(), 9))
    shm = Path("/dev/shm")
    with tempfile.TemporaryDirectory(prefix="palconv-web-bench-", dir=shm if shm.is_dir() else None) as work:
        drawn = open_to_drawn(args.rounds, Path(work))
        mapped = map_of_large(min(args.rounds, 5), Path(work))
        large = responsive(Path(work))
        f = module_against_native(args.rounds, Path(work))
    print(f"| palconv.wasm, gzip -9 | {size / 1024:.1f} KiB ({MODULE.stat().st_size / 1024:.0f} KiB unpacked) |")
    print(f"| headless Chromium: choosing a 128-byte file to its swatches drawn (median of {args.rounds}) | "
          f"{drawn:.1f} ms |")
    # A browser reports no task shorter than 50 ms as a long one.
    longest = f"{mapped['longest']:.0f} ms" if mapped["longest"] else "none of 50 ms"
    print(f"| headless Chromium: choosing a 64 MiB file to its map drawn (the goal: within 1 s) / to palfind's "
          f"ranges listed and marked, in the page's worker (median of {min(args.rounds, 5)}) | {mapped['map']:.0f} ms / "
          f"{mapped['ranges']:.0f} ms |")
    print(f"| the same, the longest task on the page's thread (the goal: none over 100 ms) | {longest} |")
    told = [f"{large[name]:.0f} ms" if large[name] else "none of 50 ms" for name in ["opening", "scrolling"]]
    print(f"| headless Chromium, 256 MiB shown whole: the longest task on the page's thread opening it / scrolling "
          f"through it end to end and recolouring a word (the page's goal: none over 100 ms) | "
          f"{told[0]} / {told[1]} |")
    print(f"| the same, a colour picked (the goal: under 50 ms) | {large['picking']:.1f} ms |")
    native = f["native"]
    print(f"| 64 MiB of colour words to a raw palette, file to file: the module under Node's WASI, first call in a "
          f"fresh instance / native palconv (median of {args.rounds}) | {f['first']:.0f} ms / {native:.0f} ms = "
          f"{f['first'] / native:.2f} |")
    print(f"| the same, the module's later calls, in memory it has used before | {f['whole']:.0f} ms / "
          f"{native:.0f} ms = {f['whole'] / native:.2f} (the conversion alone: {f['conversion']:.0f} ms) |")
    print(f"| the same in 64 KiB blocks through one buffer, as palconv converts: the module's block ratio "
          f"(the goal: within 1.5) | {f['streamed']:.0f} ms / {native:.0f} ms = {f['streamed'] / native:.2f} |")
    return 0


if __name__ == "__main__":
    sys.exit(main())
