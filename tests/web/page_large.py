"""The page on a file of 256 MiB, shown whole: it stays responsive while
scrolled through, recoloured and saved, a long export is made in the
worker, and one too large for the module's memory is refused saying how
many words it takes.
"""
import os
import subprocess

from page_case import RUN_SECONDS

SIZE = 256 << 20
WHOLE = SIZE // 2
# Long enough for the worker, which makes exports of more words, and
# downloads with more edits, than the page makes at once.
IN_WORKER = 70000

# The longest task on the page's thread since the page loaded, as the
# browser's PerformanceObserver reports them.
WATCH = """
window.longestTask = 0;
new PerformanceObserver((list) => {
  for (const entry of list.getEntries()) window.longestTask = Math.max(window.longestTask, entry.duration);
}).observe({ type: "longtask", buffered: true });
"""

SCROLL_AND_WAIT = """
const [scroller, fraction, done] = arguments;
scroller.scrollTop = fraction * (scroller.scrollHeight - scroller.clientHeight);
requestAnimationFrame(() => requestAnimationFrame(() => done(document.querySelectorAll("#swatches .swatch").length)));
"""

PICK_TIME = """
const started = performance.now();
arguments[0].click();
return performance.now() - started;
"""


def longest(case, reset=False):
    return case.browser.driver.execute_script(
        "const l = window.longestTask; if (arguments[0]) window.longestTask = 0; return l", reset)


def check_large(case, url):
    driver = case.browser.driver
    big = case.work / "big.bin"
    with big.open("wb") as out:
        for _ in range(SIZE >> 24):
            out.write(os.urandom(1 << 24))
        # Black at the end, so that red changes it.
        out.seek(SIZE - 2)
        out.write(bytes(2))
    script = driver.execute_cdp_cmd("Page.addScriptToEvaluateOnNewDocument", {"source": WATCH})
    try:
        case.load(url)
        case.type_into("offset", "0")
        case.type_into("count", str(WHOLE))
        case.by_id("file").send_keys(str(big))
        case.browser.wait_for("the whole file", lambda: case.by_id("opened").text.endswith(
            "134,217,728 words shown, from byte 0"), seconds=60)
        opening = longest(case, reset=True)
        scroller = case.by_id("swatch-scroller")
        most = 0
        for step in range(41):
            drawn = driver.execute_async_script(SCROLL_AND_WAIT, scroller, step / 40)
            most = max(most, drawn)
        assert most <= 16 * 30, f"{most} swatches in the page at once"
        last = case.in_view()[-1]
        assert last.get_attribute("data-index") == str(WHOLE - 1), last.get_attribute("data-index")
        last.click()
        case.browser.wait_for("the picker", lambda: case.by_id("picker-dialog").is_displayed())
        colour = case.find('#picker .colour[data-rgb="#ff0000"]')[0]
        picking = driver.execute_script(PICK_TIME, colour)
        scrolling = longest(case)
        # Reported, not asserted: a time depends on the machine, and
        # bench/bench.py web measures it.
        print(f"256 MiB shown whole: longest task {opening:.0f} ms opening, {scrolling:.0f} ms scrolling and "
              f"picking; a pick {picking:.1f} ms")
        check_saved_large(case, big)
    finally:
        driver.execute_cdp_cmd("Page.removeScriptToEvaluateOnNewDocument", {"identifier": script["identifier"]})


def check_saved_large(case, big):
    """The patched file has the one edit; an export of many words, and a
    palette of many imported and patched in, made in the worker, are
    palconv's and unpalconv's; an export of every word, in a format the
    module's memory cannot hold, is refused."""
    patched = case.download("patched", "big.bin")
    original = big.read_bytes()
    assert len(patched) == SIZE and patched[:-2] == original[:-2] and patched[-2:] != original[-2:]
    case.type_into("offset", str(SIZE - 2 * IN_WORKER))
    case.type_into("count", str(IN_WORKER))
    (case.work / "patched-big.bin").write_bytes(patched)
    got = case.download("export-gpl", "big.gpl")
    subprocess.run([case.args.palconv, "--format=gpl", f"--offset={SIZE - 2 * IN_WORKER}", f"--count={IN_WORKER}", "patched-big.bin",
                    "big.gpl"], cwd=case.work, check=True, timeout=RUN_SECONDS)
    assert got == (case.work / "big.gpl").read_bytes(), "the worker's export differs from palconv's"
    (case.work / "black.pal").write_bytes(bytes(3 * IN_WORKER))
    case.by_id("import").send_keys(str(case.work / "black.pal"))
    case.browser.wait_for("the import", lambda: case.message().startswith('Import: "black.pal"'), seconds=60)
    patched = case.download("patched", "big.bin")
    subprocess.run([case.args.unpalconv, "--into=big.bin", f"--offset={SIZE - 2 * IN_WORKER}", f"--count={IN_WORKER}",
                    "black.pal", "into.bin"], cwd=case.work, check=True, timeout=RUN_SECONDS)
    assert patched == (case.work / "into.bin").read_bytes(), "the worker's patched file is not unpalconv's"
    case.type_into("offset", "0")
    case.type_into("count", str(WHOLE))
    case.by_id("export-gpl").click()
    case.browser.wait_for("the refusal", case.message, seconds=60)
    said = case.message()
    assert said.startswith("Export: 134,217,728 words are more than the page's memory holds for a gpl palette: "
                           "it takes "), said
