"""Out and back through every format: words taken out with palconv
--offset and patched back with unpalconv --into. Unedited, every one of the
65,536 word values comes back as it was, top bits and odd codes included;
one entry recoloured changes only that word's edited fields."""

import random
import struct

from e2e_harness import case, check_equal
from format_cases import png_of_swatches, sibling, swatches
from patch_cases import check_bytes, word_at


class Trip:
    """How words go out in one format and come back: the palette's name,
    palconv's and unpalconv's options, and the most words one palette holds
    (the manual page's limits), so that all 65,536 take that many runs."""

    def __init__(self, name, palette, out, back, most):
        self.name, self.palette, self.out, self.back, self.most = name, palette, out, back, most

    def back_options(self, count):
        # A raw palette, padded as it is, says not how many entries count.
        return [f"--count={count}"] if self.name == "raw" else []


TRIPS = [
    Trip("raw", "part.pal", [], [], 65_536),
    Trip("act", "part.act", ["-f", "act"], ["-f", "act"], 256),  # .act is no extension a format is told by
    Trip("jasc", "part.pal", ["-f", "jasc"], [], 65_535),        # told by its first line
    Trip("gpl", "part.gpl", [], [], 65_536),
    Trip("riff", "part.pal", ["-f", "riff"], [], 65_535),        # told by its form
    Trip("hex", "part.hex", [], [], 65_536),
    Trip("paintnet", "part.txt", [], [], 65_536),
    Trip("png", "part.png", [], [], 4_096),
    Trip("aco", "part.aco", [], [], 65_535),
    Trip("ase", "part.ase", [], [], 65_535),
]

# Every word value once, in an order of their own, at an odd offset: byte 1
# of a file with a byte on either side.
EVERY_WORD = list(range(65_536))
random.Random(50).shuffle(EVERY_WORD)
ALL_WORDS = b"\x5A" + struct.pack("<65536H", *EVERY_WORD) + b"\xA5"


def run(t, program, args, files):
    status, stdout, stderr = program.run(args, t.dir)
    check_equal((status, stdout, stderr), (0, b"", b""), f"{program.name} {args}")
    check_equal(t.listing(), sorted(files), f"files after {program.name} {args}")


def unedited_round_trip(trip):
    def unedited(t):
        palconv = sibling(t, "palconv")
        t.write("all.rom", ALL_WORDS)
        t.write("back.rom", ALL_WORDS)
        files = ["all.rom", "back.rom", trip.palette]
        for first in range(0, 65_536, trip.most):
            count = min(trip.most, 65_536 - first)
            offset = [f"--offset={1 + 2 * first}", f"--count={count}"]
            run(t, palconv, trip.out + offset + ["all.rom", trip.palette], files)
            into = ["--into=back.rom", offset[0]] + trip.back_options(count)
            run(t, t.program, trip.back + into + [trip.palette, "back.rom"], files)
        check_bytes(t.read("back.rom"), ALL_WORDS, f"every word through {trip.name}, patched back in place")

    unedited.__name__ = f"every_word_comes_back_unedited_through_{trip.name}"
    return unedited


for each in TRIPS:
    case(only="unpalconv")(unedited_round_trip(each))


def edit_lines(first, line_end, line):
    """An editor of a text palette whose entries start on line `first`:
    entry `index` becomes `line` of the colour and the index, as the format
    writes it."""
    def edit(data, index, colour):
        lines = data.split(line_end)
        lines[first + index] = line.format(*colour, index).encode()
        return line_end.join(lines)

    return edit


def edit_bytes(first, size):
    """An editor of a binary palette whose entries of `size` bytes start at
    byte `first`."""
    def edit(data, index, colour):
        at = first + size * index
        return data[:at] + bytes(colour) + data[at + 3:]

    return edit


def paint_swatch(data, index, colour):
    """Paints swatch `index` of palconv's picture, as in an image editor, and
    saves it as RGBA."""
    colours = swatches(data)
    colours[index] = colour
    return png_of_swatches(colours, cell=16)


def edit_aco(data, index, colour):
    """Recolours swatch `index` of an ACO in both its versions, as
    Photoshop saves an edited swatch: 16-bit channels, level x 257."""
    channels = struct.pack(">3H", *(level * 257 for level in colour))
    (count,) = struct.unpack(">H", data[2:4])
    at = 4 + 10 * index + 2
    data = data[:at] + channels + data[at + 6:]
    at = 4 + 10 * count + 4
    for _ in range(index):
        (units,) = struct.unpack(">I", data[at + 10:at + 14])
        at += 14 + 2 * units
    return data[:at + 2] + channels + data[at + 8:]


def edit_ase(data, index, colour):
    """Recolours colour entry `index` of an ASE: floats of level / 255."""
    at, seen = 12, 0
    while True:
        kind, length = struct.unpack(">HI", data[at:at + 6])
        if kind == 1 and seen == index:
            (units,) = struct.unpack(">H", data[at + 6:at + 8])
            values = at + 8 + 2 * units + 4
            return data[:values] + struct.pack(">3f", *(level / 255 for level in colour)) + data[values + 12:]
        seen += kind == 1
        at += 6 + length


# Where each format puts entry K, from the manual page: jasc after three
# lines, gpl after four, paintnet after one; riff's entries after a 24-byte
# header, four bytes each.
EDITORS = {
    "raw": edit_bytes(0, 3),
    "act": edit_bytes(0, 3),
    "jasc": edit_lines(3, b"\r\n", "{} {} {}"),
    "gpl": edit_lines(4, b"\n", "{:3d} {:3d} {:3d}\tIndex {}"),
    "riff": edit_bytes(24, 4),
    "hex": edit_lines(0, b"\n", "{:02x}{:02x}{:02x}"),
    "paintnet": edit_lines(1, b"\r\n", "FF{:02X}{:02X}{:02X}"),
    "png": paint_swatch,
    "aco": edit_aco,
    "ase": edit_ase,
}

# Word 5 is 0xB375: red code 5 (level 4A), green 7 (6A), blue 3 (20), top
# bits B. Recoloured to (FF, 6A, 00), red becomes code 14 and blue code 0;
# green's level is unchanged, so it keeps its odd code 7, and the top bits
# stay: 0xB07E.
WORD_5, RECOLOURED, WORD_5_BACK = 0xB375, (0xFF, 0x6A, 0x00), 0xB07E


@case(only="unpalconv")
def recolouring_one_entry_changes_only_its_edited_fields(t):
    palconv = sibling(t, "palconv")
    rom = bytearray(random.Random(51).randbytes(65_536))
    rom[4106:4108] = struct.pack("<H", WORD_5)
    rom = bytes(rom)
    t.write("game.rom", rom)
    for trip in TRIPS:
        files = ["game.rom", trip.palette, "edited.rom"]
        run(t, palconv, trip.out + ["--offset=4096", "--count=64", "game.rom", trip.palette], files[:2])
        t.write(trip.palette, EDITORS[trip.name](t.read(trip.palette), 5, RECOLOURED))
        into = ["--into=game.rom", "--offset=4096"] + trip.back_options(64)
        run(t, t.program, trip.back + into + [trip.palette, "edited.rom"], files)
        edited = t.read("edited.rom")
        check_equal(hex(word_at(edited, 4106)), hex(WORD_5_BACK), f"word 5 recoloured through {trip.name}")
        check_bytes(edited[:4106] + edited[4108:], rom[:4106] + rom[4108:],
                    f"every other byte, recoloured through {trip.name}")
        check_bytes(t.read("game.rom"), rom, f"the original after {trip.name}")
        (t.dir / trip.palette).unlink()
        (t.dir / "edited.rom").unlink()
