"""The map of the whole file, held to palfind: the ranges it lists are
palfind's, a click on one shows its words, a drag over the map shows the
words dragged over, at the alignment of the offset shown, and "Find colours"
with a picture drawn in a palette's colours finds where that palette is
stored, as palfind --palette finds it, and marks it; a palette that is none
is refused in palfind's words.
"""
import random
import struct
import subprocess
import zlib

from page_case import RUN_SECONDS, run

SIZE = 1 << 16
CARD_AT = 0x4001  # odd, so that the map turns to odd words
PLANTED_AT = 0x9001
PLANTED = ["#000000", "#202040", "#404080", "#6060c0", "#8080ff", "#a0a0e0", "#c0c0c0", "#e0e0a0",
           "#ffff80", "#e0c060", "#c08040", "#a04020", "#800000", "#602020", "#404040", "#ffffff"]
SIDE = 256

CANVAS_BOX = """
const canvas = document.getElementById("map-canvas");
canvas.scrollIntoView({ block: "center" });
const box = canvas.getBoundingClientRect();
return [box.left, box.top, box.width / 256];
"""


def png(width, height, rgb_rows):
    """A PNG of 8-bit RGB rows."""
    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))
    raw = b"".join(b"\0" + bytes(row) for row in rgb_rows)
    header = struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)
    return b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(raw)) + chunk(b"IEND", b"")


def screenshot(colours):
    """A picture such as a screenshot of a game drawn in `colours`: a sky of
    bands, and discs of every size over it; no grid of swatches."""
    levels = [bytes.fromhex(colour[1:]) for colour in colours]
    shapes = random.Random(37)
    discs = [(shapes.randrange(SIDE), shapes.randrange(SIDE), shapes.randrange(6, 40), shapes.randrange(len(levels)))
             for _ in range(40)]
    rows = []
    for y in range(SIDE):
        row = bytearray()
        for x in range(SIDE):
            colour = levels[y * len(levels) // SIDE]
            for cx, cy, radius, index in discs:
                if (x - cx) ** 2 + (y - cy) ** 2 <= radius * radius:
                    colour = levels[index]
            row += colour
        rows.append(row)
    return png(SIDE, SIDE, rows)


def make_file(case):
    """Noise, with the test card's words at an odd byte and the planted
    palette's later; the palette's colours as the words hold them."""
    data = bytearray(random.Random(12).randbytes(SIZE))
    data[CARD_AT:CARD_AT + len(case.card)] = case.card
    words = case.words_for(PLANTED)
    data[PLANTED_AT:PLANTED_AT + len(words)] = words
    (case.work / "map.bin").write_bytes(data)
    shown = case.palconv("hex", words, "planted.hex").decode().split()
    return bytes(data), ["#" + line for line in shown]


def palfind_places(case, *arguments):
    """palfind's places, (offset, count), for `arguments`."""
    lines = run(case.args.palfind, *arguments, cwd=case.work).decode().splitlines()
    return [(int(line.split()[0], 16), int(line.split()[1])) for line in lines]


def listed(case, kind):
    return [(int(button.get_attribute("data-offset")), int(button.get_attribute("data-count")))
            for button in case.find(f"#ranges button.range.{kind}")]


def check_shown(case, data, offset, count):
    """Offset and Count say `offset` and `count`, and the swatches are the
    file's words there."""
    case.browser.wait_for(f"{count} words from byte {offset}",
                          lambda: case.by_id("opened").text.endswith(f"{count} words shown, from byte {offset:,}")
                          or case.message())
    assert case.message() == "", case.message()
    assert (case.by_id("offset").get_attribute("value"), case.by_id("count").get_attribute("value")) == \
        (str(offset), str(count))
    words = [word for word, _, _ in case.swatches()]
    assert words == [f"{data[offset + 2 * i + 1]:02x}{data[offset + 2 * i]:02x}" for i in range(count)], words


def check_ranges(case, data):
    """The ranges listed are palfind's; a click on the first shows its words."""
    want = palfind_places(case, "map.bin")
    case.browser.wait_for("the ranges", lambda: listed(case, "range") or case.message())
    assert listed(case, "range") == want, f"the page lists {listed(case, 'range')}, palfind {want}"
    assert want[0] == (CARD_AT, len(case.card) // 2), want
    previews = case.find("#ranges button.range .preview")
    assert len(previews[0].find_elements("css selector", "span")) == 16
    marks = case.find(f"#marks .mark.range[data-offset='{CARD_AT}']")
    assert marks, "the best range is not marked on the map"
    case.find("#ranges button.range")[0].click()
    check_shown(case, data, *want[0])


def check_drag(case, data):
    """A drag along a row, on the map scrolled to its top, shows the words
    dragged over, from the odd byte that the offset shown starts the map at;
    the pointer over a cell tells its row's offset."""
    from selenium.webdriver.common.actions.action_builder import ActionBuilder
    driver = case.browser.driver
    driver.execute_script("const m = document.getElementById('map'); m.scrollTop = 0; "
                          "m.dispatchEvent(new Event('scroll'))")
    left, top, cell = driver.execute_script(CANVAS_BOX)
    row, first, last = 5, 10, 40

    def at(column):
        return int(left + (column + 0.5) * cell), int(top + (row + 0.5) * cell)

    actions = ActionBuilder(driver)
    actions.pointer_action.move_to_location(*at(first)).pointer_down()
    actions.pointer_action.move_to_location(*at((first + last) // 2)).move_to_location(*at(last)).pointer_up()
    actions.perform()
    start = 1 + row * 512 + 2 * first
    check_shown(case, data, start, last - first + 1)
    told = case.by_id("map-at").text
    assert told.startswith(f"row 0x{1 + row * 512:08x}; word at 0x{1 + row * 512 + 2 * last:08x}:"), told
    assert case.find(f"#marks .mark.view[data-offset='{start}']"), "the words shown are not marked"


def check_find(case, data, colours):
    """A picture in the planted palette's colours finds it first, as palfind
    --palette lists it; a palette that is none is refused in its words."""
    (case.work / "shot.png").write_bytes(screenshot(colours))
    want = palfind_places(case, "--palette=shot.png", "map.bin")
    assert want[0] == (PLANTED_AT, len(PLANTED)), want
    case.by_id("find").send_keys(str(case.work / "shot.png"))
    case.browser.wait_for("the places found", lambda: listed(case, "found") or case.message())
    assert listed(case, "found") == want, f"the page found {listed(case, 'found')}, palfind {want}"
    first = case.find("#ranges button.range.found")[0]
    assert f"{len(PLANTED)} words, colours {len(PLANTED)}" in first.text, first.text
    first.click()
    check_shown(case, data, *want[0])
    assert case.find(f"#marks .mark.found[data-offset='{PLANTED_AT}']"), "what was found is not marked"
    (case.work / "bad.gpl").write_bytes(b"GIMP Palette\nred green blue\n")
    refused = subprocess.run([case.args.palfind, "--palette=bad.gpl", "map.bin"], cwd=case.work,
                             capture_output=True, timeout=RUN_SECONDS)
    assert refused.returncode == 2, refused
    case.by_id("find").send_keys(str(case.work / "bad.gpl"))
    case.browser.wait_for("the refusal", case.message)
    said = "Find colours: " + refused.stderr.decode().splitlines()[0]
    assert case.message() == said, f"{case.message()!r} is not palfind's {said!r}"
    assert listed(case, "found") == want, "a refused palette dropped what was found"


def check_map(case, url):
    data, colours = make_file(case)
    case.load(url)
    case.by_id("file").send_keys(str(case.work / "map.bin"))
    check_ranges(case, data)
    check_drag(case, data)
    check_find(case, data, colours)
