"""palfind's cases: each output shape (the ranges, the words shown, a
palette's places, a picture's runs), colour on and off, the statuses and
the messages. The scan's judgement is unit-tested; these check whole runs."""

import os
import struct
import subprocess
import sys
import zlib

from e2e_harness import LEVELS, TIMEOUT, Skipped, case, check, check_equal, finish

# Sixteen colours whose odd-aligned words change bits 12-15 at every word,
# so that the only range in a file of them and of the noise below is theirs.
PALETTE = [0x000, 0x0E2, 0x024, 0xE46, 0x268, 0x48A, 0x6AC, 0x8CE,
           0xAE0, 0xC02, 0xE24, 0x246, 0x468, 0x68A, 0x8AC, 0xACE]
# Linear luminance of each code's level, in ten-thousandths, as palfind weighs it.
LINEAR = [0, 0, 144, 144, 685, 685, 1441, 1441, 2961, 2961, 5089, 5089, 7305, 7305, 10000, 10000]


def noise(count, start=0):
    """Bytes no two of which two apart share bits 4-7: no run of words at
    either alignment is two words long."""
    return bytes(((i % 15) + 1) << 4 | (i * 7) % 16 for i in range(start, start + count))


def words(values):
    return b"".join(struct.pack("<H", value) for value in values)


def drawn(word, colour):
    if not colour:
        return f"{word:04x}"
    levels = [LEVELS[word >> shift & 0xF] for shift in (0, 4, 8)]
    luminance = 2126 * LINEAR[word & 0xF] + 7152 * LINEAR[word >> 4 & 0xF] + 722 * LINEAR[word >> 8 & 0xF]
    digits = "0;0;0" if luminance > 17913000 else "255;255;255"
    return f"\x1b[48;2;{levels[0]};{levels[1]};{levels[2]};38;2;{digits}m{word:04x}\x1b[0m"


def range_line(offset, values, colour=False):
    preview = " ".join(drawn(value, colour) for value in values[:16])
    return f"0x{offset:08x} {len(values)} {preview}\n".encode()


def gpl(values):
    lines = ["GIMP Palette"] + [" ".join(str(LEVELS[v >> s & 0xF]) for s in (0, 4, 8)) + "\tc" for v in values]
    return ("\n".join(lines) + "\n").encode()


def png_of(width, height, colour_at):
    """An 8-bit RGB picture, each pixel's colour from colour_at(x, y)."""
    rows = b"".join(b"\x00" + b"".join(bytes(colour_at(x, y)) for x in range(width)) for y in range(height))

    def chunk(kind, body):
        return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body))

    header = struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)
    return b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(rows)) + chunk(b"IEND", b"")


def two_palettes():
    """A file with PALETTE at an odd offset and again at an even one."""
    return noise(301) + words(PALETTE) + noise(667, 333) + words(PALETTE) + noise(500, 1032)


@case(only="palfind")
def lists_ranges_at_both_alignments_best_first(t):
    t.write("game.bin", two_palettes())
    expected = range_line(301, PALETTE) + range_line(1000, PALETTE)
    t.expect(["game.bin"], 0, expected, ["game.bin"])
    t.expect(["--lines=1", "game.bin"], 0, range_line(301, PALETTE), ["game.bin"])
    t.expect(["--lines", "1", "game.bin"], 0, range_line(301, PALETTE), ["game.bin"])
    # A range is a run of words of one bits 12-15: set, they count as well.
    t.write("top.bin", noise(64) + words([value | 0x8000 for value in PALETTE]) + noise(64, 100))
    t.expect(["top.bin"], 0, range_line(64, [value | 0x8000 for value in PALETTE]), ["game.bin", "top.bin"])


@case(only="palfind")
def says_nothing_and_ends_1_where_nothing_is_found(t):
    t.write("colours.gpl", gpl(PALETTE))
    for name, data in [("noise.bin", noise(100000)), ("empty.bin", b""), ("zeros.bin", bytes(4096))]:
        t.write(name, data)
        check_equal(t.run(name), (1, b"", b""), f"run on {name}")
        check_equal(t.run("--palette=colours.gpl", name), (1, b"", b""), f"--palette on {name}")
        check_equal(t.run("--show", name)[0], 1 if name == "empty.bin" else 0, f"--show on {name}")


@case(only="palfind")
def shows_rows_of_sixteen_words_high_byte_first(t):
    data = b"\x21\x03" + bytes(range(2, 35))
    t.write("words.bin", data)
    rows = ("0x00000000 0321 0302 0504 0706 0908 0b0a 0d0c 0f0e 1110 1312 1514 1716 1918 1b1a 1d1c 1f1e\n"
            "0x00000020 2120 22\n")
    t.expect(["--show", "words.bin"], 0, rows.encode(), ["words.bin"])
    t.expect(["--show", "--offset=3", "--count=2", "words.bin"], 0, b"0x00000003 0403 0605\n", ["words.bin"])
    t.expect(["--show", "--offset", "0x20", "words.bin"], 0, b"0x00000020 2120 22\n", ["words.bin"])
    t.expect(["--show", "--offset=35", "words.bin"], 1, b"", ["words.bin"])


@case(only="palfind")
def draws_words_on_their_colours_when_asked(t):
    t.write("game.bin", two_palettes())
    coloured = range_line(301, PALETTE, colour=True) + range_line(1000, PALETTE, colour=True)
    for when in ["--colour=always", "--color=always"]:
        t.expect([when, "game.bin"], 0, coloured, ["game.bin"])
    # Standard output is a pipe here: auto, the default, draws no colour.
    plain = range_line(301, PALETTE) + range_line(1000, PALETTE)
    for args in [[], ["--colour=auto"], ["--colour=never"]]:
        t.expect(args + ["game.bin"], 0, plain, ["game.bin"])
    t.write("row.bin", words([0x0EEE, 0xF001]))
    shown = b"0x00000000 " + drawn(0x0EEE, True).encode() + b" " + drawn(0xF001, True).encode() + b"\n"
    t.expect(["--show", "--colour=always", "row.bin"], 0, shown, ["game.bin", "row.bin"])
    check(b"38;2;0;0;0m0eee" in shown and b"38;2;255;255;255mf001" in shown, "black on white, white on black")


@case(posix_only=True, only="palfind")
def colours_a_terminal_unless_no_color_is_set(t):
    if t.program.prefixed:
        raise Skipped("needs the program's standard output to be the terminal itself")
    import pty
    t.write("row.bin", words(PALETTE))
    for no_colour, colour in [(None, True), ("", True), ("1", False)]:
        environment = {key: value for key, value in os.environ.items() if key != "NO_COLOR"}
        if no_colour is not None:
            environment["NO_COLOR"] = no_colour
        leader, follower = pty.openpty()
        process = t.program.start(["--show", "row.bin"], t.dir, stdout=follower, env=environment)
        os.close(follower)
        _, stderr = finish(process)
        output = b""
        while True:
            try:
                piece = os.read(leader, 65536)
            except OSError:  # the terminal's other end is closed
                break
            if not piece:
                break
            output += piece
        os.close(leader)
        check_equal((process.returncode, stderr), (0, b""), f"run with NO_COLOR {no_colour!r}")
        check_equal(b"\x1b[48;2;" in output, colour, f"colour with NO_COLOR {no_colour!r}: {output!r}")


@case(only="palfind")
def finds_a_palette_stored_in_two_pieces_as_two_lines(t):
    t.write("colours.gpl", gpl(PALETTE))
    t.write("game.bin", noise(101) + words(PALETTE[:8]) + noise(300, 117) + words(PALETTE[8:]) + noise(99, 433))
    expected = b"0x00000065 8 entries 0-7\n0x000001a1 8 entries 8-15\n"
    t.expect(["--palette=colours.gpl", "game.bin"], 0, expected, ["colours.gpl", "game.bin"])
    t.expect(["--palette", "colours.gpl", "--format=gpl", "game.bin"], 0, expected, ["colours.gpl", "game.bin"])


@case(only="palfind")
def matches_by_level_whatever_the_odd_codes_and_top_bits(t):
    t.write("colours.gpl", gpl(PALETTE))
    stored = [value | 0x111 | 0xA000 for value in PALETTE]
    t.write("game.bin", noise(33) + words(stored) + noise(64, 65))
    t.expect(["--palette=colours.gpl", "game.bin"], 0, b"0x00000021 16 entries 0-15\n", ["colours.gpl", "game.bin"])


@case(only="palfind")
def finds_where_a_pictures_colours_are_stored(t):
    colours = [[LEVELS[v >> s & 0xF] for s in (0, 4, 8)] for v in PALETTE]
    # Drawn in the palette's colours, as a screenshot is: no grid of swatches.
    t.write("shot.png", png_of(256, 256, lambda x, y: colours[(x // 7 + y // 5) % 16]))
    t.write("game.bin", noise(500) + words(PALETTE) + noise(64, 532))
    t.expect(["--palette=shot.png", "game.bin"], 0, b"0x000001f4 16 colours 16\n", ["game.bin", "shot.png"])


@case(only="palfind")
def reads_a_picture_of_swatches_as_a_palette_in_order(t):
    # A grid of swatches, as palconv draws one, is a palette: its entries
    # are looked for in order, not as a set of colours.
    colours = [[LEVELS[v >> s & 0xF] for s in (0, 4, 8)] for v in PALETTE]
    t.write("swatches.png", png_of(64, 4, lambda x, y: colours[x // 4]))
    t.write("game.bin", noise(10) + words(PALETTE[4:12]) + noise(64, 26))
    t.expect(["--palette=swatches.png", "game.bin"], 0, b"0x0000000a 8 entries 4-11\n", ["game.bin", "swatches.png"])


@case(only="palfind")
def tells_a_file_that_cannot_be_read(t):
    text = t.program.text
    t.write("game.bin", two_palettes())
    (t.dir / "folder").mkdir()
    t.expect(["missing.bin"], 2, b"", ["folder", "game.bin"], stderr=text("Can't open \"missing.bin\""))
    t.expect(["--palette=missing.gpl", "game.bin"], 2, b"", ["folder", "game.bin"],
             stderr=text("Can't open \"missing.gpl\""))
    t.write("bad.gpl", b"GIMP Palette\n0 0\n")
    t.expect(["--palette=bad.gpl", "game.bin"], 2, b"", ["bad.gpl", "folder", "game.bin"],
             stderr=text("\"bad.gpl\" is not a palette: line 2: expected three numbers from 0 to 255"))
    if not t.program.windows:  # a folder opens there, and its read fails
        t.expect(["folder"], 2, b"", ["bad.gpl", "folder", "game.bin"], stderr=text("Can't read \"folder\""))


USAGE_ERRORS = [
    ([], "expected a file, found none"),
    (["--bogus", "game.bin"], 'unknown option "--bogus"'),
    (["game.bin", "--show"], "expected one file, found 2: options go before the file"),
    (["--offset=4", "game.bin"], "--offset goes with --show"),
    (["--show", "--palette=p.gpl", "game.bin"], "--palette does not go with --show"),
    (["--format=gpl", "game.bin"], "--format names the format of a --palette"),
    (["--colour=sometimes", "game.bin"], 'no colour choice "sometimes": one of auto, always, never'),
    (["--lines=0", "game.bin"], '--lines "0" is no number of lines from 1 to 1000000'),
    (["--show", "--count=0", "game.bin"], '--count "0" asks for no words: it takes 1 or more'),
    (["--palette"], '"--palette" needs a value'),
    (["--palette", "game.bin"], "expected a file, found none"),
]


@case(only="palfind")
def gives_the_usage_text_only_after_a_usage_error(t):
    t.write("game.bin", two_palettes())
    for args, message in USAGE_ERRORS:
        t.expect(args, 2, b"", ["game.bin"], stderr=t.program.failure(message))
    t.expect(["--help"], 0, t.program.usage(), ["game.bin"])
    t.expect(["--version"], 0, t.program.text(f"palfind {t.program.version}"), ["game.bin"])
