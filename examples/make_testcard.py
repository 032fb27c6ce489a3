#!/usr/bin/env python3
"""Makes testcard.bin, a 64-word colour-word file, and testcard.pal, the
palette it must convert to.

The card is drawn in levels, and each level is spelt with a code that gives
it, so the palette is known without converting anything: ramps of the eight
levels in grey, red, green, blue, yellow, cyan and magenta, then eight colour
bars at full strength spelt with odd codes. Every word has its top nibble set,
which the conversion must ignore.
"""

from pathlib import Path

LEVELS = [0x00, 0x20, 0x4A, 0x6A, 0x94, 0xBD, 0xDE, 0xFF]  # codes 0, 2, 4, ... 14


def ramps():
    for red, green, blue in [(1, 1, 1), (1, 0, 0), (0, 1, 0), (0, 0, 1), (1, 1, 0), (0, 1, 1), (1, 0, 1)]:
        for step in range(8):
            code = 2 * step
            yield (code * red, code * green, code * blue), (LEVELS[step] * red, LEVELS[step] * green, LEVELS[step] * blue)


def bars():
    for red, green, blue in [(1, 1, 1), (1, 1, 0), (0, 1, 1), (0, 1, 0), (1, 0, 1), (1, 0, 0), (0, 0, 1), (0, 0, 0)]:
        # 15 gives the top level like 14, and 1 gives zero like 0.
        codes = tuple(15 if on else 1 for on in (red, green, blue))
        yield codes, (0xFF * red, 0xFF * green, 0xFF * blue)


def main():
    words, palette = bytearray(), bytearray()
    for (c0, c1, c2), levels in [*ramps(), *bars()]:
        word = c0 | c1 << 4 | c2 << 8 | 0xA000
        words += word.to_bytes(2, "little")
        palette += bytes(levels)
    palette += bytes(256 * 3 - len(palette))
    here = Path(__file__).resolve().parent
    (here / "testcard.bin").write_bytes(words)
    (here / "testcard.pal").write_bytes(palette)


if __name__ == "__main__":
    main()
