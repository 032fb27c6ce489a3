#!/usr/bin/env python3
"""Holds one palfind to another: the same bytes on both outputs and the
same exit status, file for file, for a change that should find the same.

    same_findings.py OLD_PALFIND NEW_PALFIND [--seeds 90210 1 2027] [--palconv PALCONV]

Over the corpus that make_corpus.py writes from each seed, whole files and
all of them end to end, and over random bytes of sizes about the block
that palfind reads in: the scan with its default lines and with enough to
list every range it keeps, --palette with each planted palette (as
palconv, beside NEW_PALFIND unless named, exports it as a GIMP palette) and with a
picture drawn in its colours, and --show of a stretch. Prints the first
difference and exits 1, or prints how many runs matched and exits 0.
"""

import argparse
import json
import os
import random
import struct
import subprocess
import sys
import tempfile
import zlib
from pathlib import Path

HERE = Path(__file__).resolve().parent
LEVELS = [0x00, 0x20, 0x4A, 0x6A, 0x94, 0xBD, 0xDE, 0xFF]


def picture_of(words):
    """A small RGB PNG in the colours of `words`, in bands."""
    colours = [bytes(LEVELS[(word >> shift & 0xF) >> 1] for shift in (0, 4, 8)) for word in words]
    rows = b"".join(b"\0" + b"".join(colours[(x // 3 + y) % len(colours)] for x in range(64)) for y in range(32))

    def chunk(kind, body):
        return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body))

    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", 64, 32, 8, 2, 0, 0, 0))
            + chunk(b"IDAT", zlib.compress(rows)) + chunk(b"IEND", b""))


def outcome(palfind, arguments):
    done = subprocess.run([palfind, *arguments], capture_output=True, timeout=600)
    return done.returncode, done.stdout, done.stderr.replace(palfind.encode(), b"palfind")


def inputs(directory, seeds):
    """(file, planted palettes as (offset, words)) to run on."""
    rng = random.Random(37)
    files = []
    for seed in seeds:
        corpus = directory / f"corpus{seed}"
        subprocess.run([sys.executable, str(HERE / "make_corpus.py"), "--seed", str(seed), "--out", str(corpus)],
                       check=True)
        manifest = json.loads((corpus / "manifest.json").read_text())["files"]
        whole = b""
        for name, planted in sorted(manifest.items()):
            files.append((corpus / name, [(p["offset"], p["words"]) for p in planted]))
            whole += (corpus / name).read_bytes()
        # The corpus end to end, from a few offsets: its stretches meet the
        # ends of the blocks that palfind reads at other places.
        for shift in range(4):
            path = corpus / f"all{shift}.bin"
            path.write_bytes(rng.randbytes(shift * 13) + whole)
            files.append((path, []))
    for size in (0, 1, 2, 63, 64, 65, 65535, 65536, 65537, 65546, 131083, 300001):
        path = directory / f"random{size}.bin"
        path.write_bytes(rng.randbytes(size))
        files.append((path, []))
    return files


def runs_for(palconv, path, planted, palettes):
    """The runs on `path`; `palettes` gathers the palettes exported and
    the pictures drawn, and a file with none planted is looked at for the
    first of each."""
    runs = [[str(path)], ["--lines=100000", str(path)], ["--show", "--offset=3", "--count=40", str(path)]]
    for index, (offset, words) in enumerate(planted[:3]):
        gpl = path.with_suffix(f".{index}.gpl")
        subprocess.run([palconv, f"--offset={offset}", f"--count={words}", str(path), str(gpl)], check=True)
        stored = path.read_bytes()[offset:offset + 2 * words]
        png = path.with_suffix(f".{index}.png")
        png.write_bytes(picture_of([stored[i] | stored[i + 1] << 8 for i in range(0, len(stored), 2)]))
        palettes += [gpl, png]
        runs += [[f"--palette={gpl}", str(path)], [f"--palette={gpl}", "--lines=1000", str(path)],
                 [f"--palette={png}", str(path)]]
    if not planted and palettes:
        runs += [[f"--palette={palettes[0]}", "--lines=1000", str(path)],
                 [f"--palette={palettes[1]}", "--lines=1000", str(path)]]
    return runs


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("old")
    parser.add_argument("new")
    parser.add_argument("--seeds", type=int, nargs="+", default=[90210, 1, 2027])
    parser.add_argument("--palconv", help="the palconv that exports the planted palettes")
    args = parser.parse_args()
    old, new = os.path.abspath(args.old), os.path.abspath(args.new)
    palconv = args.palconv or str(Path(new).with_name("palconv"))
    compared = 0
    with tempfile.TemporaryDirectory(prefix="palfind-same-") as name:
        palettes = []
        for path, planted in inputs(Path(name), args.seeds):
            for arguments in runs_for(palconv, path, planted, palettes):
                before, after = outcome(old, arguments), outcome(new, arguments)
                if before != after:
                    print(f"differ: palfind {' '.join(arguments)}", file=sys.stderr)
                    for what, a, b in zip(("status", "stdout", "stderr"), before, after):
                        if a != b:
                            print(f"  {what}: {a[:400]!r}\n   now: {b[:400]!r}", file=sys.stderr)
                    return 1
                compared += 1
    print(f"{compared} runs the same")
    return 0


if __name__ == "__main__":
    sys.exit(main())
