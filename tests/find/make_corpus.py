#!/usr/bin/env python3
"""Writes a corpus for palfind's scan: files of mixed data with palettes of
colour words planted at known places, and a manifest of where they are.

    make_corpus.py --seed S --files N --out DIR

DIR/manifest.json lists, for each file, its planted palettes as
{"offset": BYTE, "words": COUNT, "kind": ...}. The same seed writes the same
bytes on every machine. The look-alikes are what a scan must not take for
colours: random and compressed bytes, 4-bit tile graphics with a clear
background, ASCII text, zero and 0xFF padding, 16-bit code, and tables of
small 16-bit numbers (rising pointers, sine tables, coordinate pairs,
counters, flags).
"""

import argparse
import json
import math
import os
import random
import struct
import zlib

SIZES = (8, 16, 32, 48, 64)
WORDS = ("the", "of", "and", "level", "press", "start", "player", "score", "game", "over", "you", "win",
         "continue", "options", "sound", "music", "time", "stage", "bonus", "lives", "enemy", "boss")


def words_bytes(words):
    return b"".join(struct.pack("<H", w & 0xFFFF) for w in words)


def palette(rng, size):
    """A palette as a converter or a game stores one: often black first,
    then ramps of shades and odd colours, every code even, no colour twice
    in a row."""
    entries = [0x000] if rng.random() < 0.7 else []
    while len(entries) < size:
        if rng.random() < 0.6:
            hue = [rng.choice((0, 1, 2)) for _ in range(3)]
            if hue == [0, 0, 0]:
                hue = [1, 1, 1]
            for step in range(1, 8 // max(hue) + 1):
                levels = [min(7, h * step) for h in hue]
                entries.append(levels[0] * 2 | levels[1] * 2 << 4 | levels[2] * 2 << 8)
        else:
            entries.append(rng.randrange(8) * 2 | rng.randrange(8) * 2 << 4 | rng.randrange(8) * 2 << 8)
        if len(entries) > 1 and entries[-1] == entries[-2]:
            entries.pop()
    return entries[:size]


def disguise(rng, entries, kind):
    if "odd" in kind:
        mask = rng.choice((0x001, 0x011, 0x111, 0x110))
        entries = [e | mask if rng.random() < 0.5 else e for e in entries]
    if "top" in kind:
        top = rng.choice((0x1, 0x8, 0xF, 0x4)) << 12
        entries = [e | top for e in entries]
    return entries


def tiles(rng):
    """4-bit tiles, 32 bytes each, mostly background with small sprites."""
    out = bytearray()
    for _ in range(rng.randint(8, 64)):
        colours = rng.sample(range(1, 16), 3)
        for row in range(8):
            nibbles = [rng.choice(colours) if rng.random() < 0.3 else 0 for _ in range(8)]
            for i in range(0, 8, 2):
                out.append(nibbles[i] | nibbles[i + 1] << 4)
    return bytes(out)


def text(rng):
    return " ".join(rng.choice(WORDS) for _ in range(rng.randint(20, 400))).encode() + b"\0"


def code(rng):
    ops = [lambda: 0x2000 | rng.randrange(0x800), lambda: 0x4600 | rng.randrange(0x100),
           lambda: 0x6800 | rng.randrange(0x800), lambda: 0xB500 | rng.randrange(0x100),
           lambda: 0x4770, lambda: 0xF000 | rng.randrange(0x800), lambda: 0xD000 | rng.randrange(0xE00),
           lambda: 0x1C00 | rng.randrange(0x200), lambda: 0x3000 | rng.randrange(0x800),
           lambda: 0x0000 | rng.randrange(0x800), lambda: 0x8800 | rng.randrange(0x800)]
    return words_bytes(rng.choice(ops)() for _ in range(rng.randint(32, 1024)))


def numbers(rng):
    kind = rng.choice(("pointers", "sine", "pairs", "counter", "flags"))
    n = rng.randint(16, 512)
    if kind == "pointers":
        at, out = rng.randrange(0x400), []
        for _ in range(n):
            out.append(at)
            at = (at + rng.randint(2, 40)) & 0xFFFF
    elif kind == "sine":
        amplitude = rng.choice((0x7F, 0xFF, 0x3FF, 0x7FF, 0xFFF))
        period = rng.choice((64, 128, 256))
        out = [int(amplitude * math.sin(2 * math.pi * i / period)) for i in range(n)]
        if rng.random() < 0.5:
            out = [v + amplitude for v in out]
    elif kind == "pairs":
        out = [rng.randrange(320) if i % 2 == 0 else rng.randrange(240) for i in range(n)]
    elif kind == "counter":
        start, step = rng.randrange(0x100), rng.choice((1, 1, 2, 4, 8))
        out = [start + step * i for i in range(n)]
    else:
        out = [rng.choice((0, 1, 2, 4, 8, 0x10, 0x80, 0x100, 0x8000, 3)) for _ in range(n)]
    return words_bytes(out)


def filler(rng):
    kind = rng.choice(("random", "compressed", "tiles", "text", "zeros", "ones", "code", "numbers", "numbers"))
    if kind == "random":
        return rng.randbytes(rng.randint(16, 4096))
    if kind == "compressed":
        return zlib.compress(text(rng) * 3 + tiles(rng), 9)
    if kind == "tiles":
        return tiles(rng)
    if kind == "text":
        return text(rng)
    if kind in ("zeros", "ones"):
        return (b"\0" if kind == "zeros" else b"\xff") * rng.randint(2, 4096)
    return code(rng) if kind == "code" else numbers(rng)


def one_file(rng, planted_count):
    data, planted = bytearray(), []
    kinds = ("plain", "plain", "odd", "top", "odd top")
    for _ in range(planted_count):
        for _ in range(rng.randint(1, 6)):
            data += filler(rng)
        size, kind = rng.choice(SIZES), rng.choice(kinds)
        entries = disguise(rng, palette(rng, size), kind)
        planted.append({"offset": len(data), "words": size, "kind": kind})
        data += words_bytes(entries)
    for _ in range(rng.randint(1, 6)):
        data += filler(rng)
    return bytes(data), planted


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--seed", type=int, required=True)
    parser.add_argument("--files", type=int, default=40)
    parser.add_argument("--planted", type=int, default=8, help="palettes a file")
    parser.add_argument("--out", required=True)
    args = parser.parse_args()
    rng = random.Random(args.seed)
    os.makedirs(args.out, exist_ok=True)
    manifest = {}
    for i in range(args.files):
        data, planted = one_file(rng, args.planted)
        name = f"corpus{i:03}.bin"
        with open(os.path.join(args.out, name), "wb") as f:
            f.write(data)
        manifest[name] = planted
    with open(os.path.join(args.out, "manifest.json"), "w") as f:
        json.dump({"seed": args.seed, "files": manifest}, f, indent=1)


if __name__ == "__main__":
    main()
