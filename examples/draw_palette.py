#!/usr/bin/env python3
"""Draws a palette file as a PNG: a 16 x 16 grid of swatches, each labelled
with its entry number in hexadecimal, in black on light colours and white on
dark ones. Entries past 256 are left out; missing ones are drawn as a cross.

    python3 examples/draw_palette.py examples/testcard.pal examples/testcard.png

Uses nothing but Python's standard library.
"""

import struct
import sys
import zlib
from pathlib import Path

SWATCH, GAP, SCALE = 44, 4, 3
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


def draw(palette):
    size = 16 * (SWATCH + GAP) + GAP
    pixels = [[(255, 255, 255)] * size for _ in range(size)]
    for index in range(256):
        top, left = GAP + index // 16 * (SWATCH + GAP), GAP + index % 16 * (SWATCH + GAP)
        entry = palette[3 * index:3 * index + 3]
        colour = tuple(entry) if len(entry) == 3 else (255, 255, 255)
        for y in range(SWATCH):
            for x in range(SWATCH):
                missing = len(entry) < 3 and (x == y or x == SWATCH - 1 - y)
                pixels[top + y][left + x] = (128, 128, 128) if missing else colour
        ink = (0, 0, 0) if sum(c * w for c, w in zip(colour, (299, 587, 114))) > 128000 else (255, 255, 255)
        for place, digit in enumerate(f"{index:02X}"):
            for row, bits in enumerate(FONT[digit]):
                for column, bit in enumerate(bits):
                    if bit == "1":
                        for dy in range(SCALE):
                            for dx in range(SCALE):
                                y = top + 3 + row * SCALE + dy
                                x = left + 3 + (place * 4 + column) * SCALE + dx
                                pixels[y][x] = ink
    return pixels


def png(pixels):
    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body))
    height, width = len(pixels), len(pixels[0])
    raw = b"".join(b"\0" + bytes(c for pixel in row for c in pixel) for row in pixels)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0))
            + chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))


def main():
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    Path(sys.argv[2]).write_bytes(png(draw(Path(sys.argv[1]).read_bytes())))


if __name__ == "__main__":
    main()
