#!/usr/bin/env python3
"""Draws a palette file as a PNG: every entry a square swatch, 16 to a row
and as many rows as it takes, each labelled with its entry number in
hexadecimal, in black on light colours and white on dark ones. An entry cut
short, and the rest of a short last row, are drawn as crosses.

    python3 examples/draw_palette.py examples/testcard.pal examples/testcard.png
    python3 examples/draw_palette.py --swatch 8 big.pal big.png

--swatch sets a swatch's width in pixels, 44 unless given; a swatch too
small for its label goes without. Uses nothing but Python's standard library.
"""

import argparse
import struct
import zlib
from pathlib import Path

SWATCH, MARGIN = 44, 3
WHITE, GREY = b"\xff\xff\xff", b"\x80\x80\x80"
# Hexadecimal digits, 3 x 5 pixels each, a row to a string.
FONT = {
    "0": ["111", "101", "101", "101", "111"], "1": ["010", "110", "010", "010", "111"],
    "2": ["111", "001", "111", "100", "111"], "3": ["111", "001", "111", "001", "111"],
    "4": ["101", "101", "111", "001", "001"], "5": ["111", "100", "111", "001", "111"],
    "6": ["111", "100", "111", "101", "111"], "7": ["111", "001", "010", "010", "010"],
    "8": ["111", "101", "111", "101", "111"], "9": ["111", "101", "111", "001", "111"],
    "A": ["010", "101", "111", "101", "101"], "B": ["110", "101", "110", "101", "110"],
    "C": ["111", "100", "100", "100", "111"], "D": ["110", "101", "101", "101", "110"],
    "E": ["111", "100", "111", "100", "111"], "F": ["111", "100", "111", "100", "100"],
}


def label_scale(swatch, digits):
    """The largest size of font pixel, up to 3, at which a label of `digits`
    digits fits in a swatch with a margin all round; 0 if none does."""
    for scale in (3, 2, 1):
        if max(5, 4 * digits - 1) * scale <= swatch - 2 * MARGIN:
            return scale
    return 0


def draw_label(picture, top, left, text, scale, ink):
    for place, digit in enumerate(text):
        for row, bits in enumerate(FONT[digit]):
            for column, bit in enumerate(bits):
                if bit == "1":
                    x = left + MARGIN + (place * 4 + column) * scale
                    for dy in range(scale):
                        picture[top + MARGIN + row * scale + dy][3 * x:3 * (x + scale)] = ink * scale


def draw(palette, swatch=SWATCH):
    """The picture as rows of RGB bytes."""
    gap = max(1, swatch // 11)
    entries = max(1, -(-len(palette) // 3))
    rows = -(-entries // 16)
    digits = max(2, len(f"{entries - 1:X}"))
    scale = label_scale(swatch, digits)
    width = 16 * (swatch + gap) + gap
    picture = [bytearray(WHITE * width) for _ in range(rows * (swatch + gap) + gap)]
    for index in range(16 * rows):
        top, left = gap + index // 16 * (swatch + gap), gap + index % 16 * (swatch + gap)
        entry = palette[3 * index:3 * index + 3]
        if len(entry) == 3:
            for y in range(swatch):
                picture[top + y][3 * left:3 * (left + swatch)] = entry * swatch
        else:
            for y in range(swatch):
                for x in (y, swatch - 1 - y):
                    picture[top + y][3 * (left + x):3 * (left + x + 1)] = GREY
        if scale and index < entries:
            light = sum(c * w for c, w in zip(entry if len(entry) == 3 else WHITE, (299, 587, 114))) > 128000
            draw_label(picture, top, left, f"{index:0{digits}X}", scale, b"\0\0\0" if light else WHITE)
    return picture


def png(picture):
    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body))
    height, width = len(picture), len(picture[0]) // 3
    raw = b"".join(b"\0" + bytes(row) for row in picture)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0))
            + chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0],
                                     formatter_class=argparse.RawDescriptionHelpFormatter, epilog=__doc__)
    parser.add_argument("--swatch", type=int, default=SWATCH, help=f"a swatch's width in pixels ({SWATCH})")
    parser.add_argument("palette", type=Path)
    parser.add_argument("picture", type=Path)
    args = parser.parse_args()
    if args.swatch < 1:
        parser.error("--swatch must be at least 1")
    args.picture.write_bytes(png(draw(args.palette.read_bytes(), args.swatch)))


if __name__ == "__main__":
    main()
