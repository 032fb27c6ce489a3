"""palfind's figures: `python3 bench/bench.py find [--seed S] [--mib N]`.

- The scan over a corpus that tests/find/make_corpus.py writes from a seed
  (default 90210, one the scan was never tuned on): the share of planted
  palettes found (a listed range of the palette's alignment covering at
  least 75% of its words, within the first max(20, twice the number
  planted) lines) and the share of listed words that are planted, with
  what it misses.
- --palette on the same corpus: each planted palette, exported by palconv
  as a GIMP palette from where it lies (odd codes and bits 12-15 as they
  are in the file), found at its offset on the first line; each palette of
  16 split 8 and 8 into a file of its own, found as two pieces; and a
  256 x 256 picture drawn in each palette's colours finding it among the
  first 3 lines (a line covering at least 75% of its words, as the scan is
  judged: a run of the picture's colours may begin before it).
- Speed: palfind and palfind --palette on N MiB (default 256) of the
  corpus repeated, of corpora of the seeds after it written end to end,
  none repeated (whose best ranges are not one palette's copies), and of
  random bytes, each against a plain read of the
  same file (bench/io_floor --to 0), the median of alternating runs; and
  peak memory on 1 KiB and on N MiB.
"""

import json
import os
import random
import struct
import subprocess
import sys
import zlib
from pathlib import Path

from common import MIB, ROOT, alternate, write_random

sys.path.insert(0, str(ROOT / "tests" / "find"))
import score_corpus  # noqa: E402

LEVELS = [0x00, 0x00, 0x20, 0x20, 0x4A, 0x4A, 0x6A, 0x6A, 0x94, 0x94, 0xBD, 0xBD, 0xDE, 0xDE, 0xFF, 0xFF]


def lines_of(command):
    done = subprocess.run(command, capture_output=True, text=True, timeout=600)
    if done.returncode not in (0, 1):
        sys.exit(f"status {done.returncode}: {' '.join(map(str, command))}: {done.stderr}")
    return [line.split() for line in done.stdout.splitlines()]


def picture_of(words):
    """A 256 x 256 RGB picture drawn in the colours of `words`, in bands."""
    colours = [bytes(LEVELS[word >> shift & 0xF] for shift in (0, 4, 8)) for word in words]
    rows = b"".join(b"\0" + b"".join(colours[(x // 5 + y // 3) % len(colours)] for x in range(256))
                    for y in range(256))

    def chunk(kind, body):
        return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body))

    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", 256, 256, 8, 2, 0, 0, 0))
            + chunk(b"IDAT", zlib.compress(rows)) + chunk(b"IEND", b""))


def measure_palettes(build, corpus, d):
    palfind, palconv = str(build / "palfind"), str(build / "palconv")
    manifest = json.loads((corpus / "manifest.json").read_text())["files"]
    at_offset = pictures = planted = split = split_found = 0
    rng = random.Random(1)
    for name, palettes in sorted(manifest.items()):
        data = (corpus / name).read_bytes()
        for p in palettes:
            planted += 1
            gpl = d / "planted.gpl"
            subprocess.run([palconv, f"--offset={p['offset']}", f"--count={p['words']}", str(corpus / name),
                            str(gpl)], check=True)
            found = lines_of([palfind, f"--palette={gpl}", str(corpus / name)])
            at_offset += bool(found) and int(found[0][0], 16) == p["offset"] and found[0][1] == str(p["words"])
            stored = data[p["offset"]:p["offset"] + 2 * p["words"]]
            words = [stored[i] | stored[i + 1] << 8 for i in range(0, len(stored), 2)]
            (d / "shot.png").write_bytes(picture_of(words))
            found = lines_of([palfind, "--palette=" + str(d / "shot.png"), str(corpus / name)])
            place = (p["offset"], p["words"])
            pictures += any(4 * score_corpus.covered(place, (int(line[0], 16), int(line[1]))) >= 3 * p["words"]
                            for line in found[:3])
            if p["words"] == 16:
                split += 1
                pieces = rng.randbytes(999) + stored[:16] + rng.randbytes(1000) + stored[16:] + rng.randbytes(99)
                (d / "split.bin").write_bytes(pieces)
                found = lines_of([palfind, f"--palette={gpl}", str(d / "split.bin")])
                split_found += [line[1:] for line in found[:2]] == [["8", "entries", "0-7"],
                                                                    ["8", "entries", "8-15"]]
    return {"planted": planted, "at_offset": at_offset, "pictures": pictures, "split": split,
            "split_found": split_found}


def peak_memory(build, *command):
    """Peak resident memory of palfind's `command` in KiB, the largest of
    three runs, each ending found (0) or not (1)."""
    peaks = []
    for _ in range(3):
        done = subprocess.run([str(build / "bench" / "peak_memory"), *command], capture_output=True, text=True)
        if done.returncode not in (0, 1):
            sys.exit(f"exit status {done.returncode}: {' '.join(map(str, command))}")
        peaks.append(int(done.stdout.splitlines()[-1]))  # the helper prints last
    return max(peaks)


def measure_speed(args, build, corpus, d):
    palfind, floor = str(build / "palfind"), str(build / "bench" / "io_floor")
    data = b"".join((corpus / name).read_bytes() for name in sorted(os.listdir(corpus)) if name.endswith(".bin"))
    size = args.mib * MIB
    with open(d / "mixed.bin", "wb") as f:
        for offset in range(0, size, len(data)):
            f.write(data[:min(len(data), size - offset)])
    _write_fresh(args, d / "fresh.bin", size)
    write_random(d / "random.bin", size)
    (d / "1KiB.bin").write_bytes(data[:1024])
    gpl = d / "speed.gpl"
    subprocess.run([str(build / "palconv"), "--offset=0", "--count=16", str(d / "mixed.bin"), str(gpl)], check=True)
    figures = {}
    for name in SPEED_INPUTS:
        path = str(d / name)
        scan = [palfind, path]
        look = [palfind, f"--palette={gpl}", path]
        read = [floor, "--to", "0", path, "/dev/null"]
        figures[name] = alternate([scan, look, read], args.pairs, findings=True)
    figures["memory"] = {
        "scan": (peak_memory(build, palfind, str(d / "1KiB.bin")), peak_memory(build, palfind, str(d / "mixed.bin"))),
        "palette": (peak_memory(build, palfind, f"--palette={gpl}", str(d / "1KiB.bin")),
                    peak_memory(build, palfind, f"--palette={gpl}", str(d / "mixed.bin")))}
    return figures


SPEED_INPUTS = {"mixed.bin": "the corpus repeated", "fresh.bin": "corpora none repeated",
                "random.bin": "random bytes"}


def _write_fresh(args, path, size):
    """`size` bytes of the corpora that the seeds after the scan's write, one
    after another."""
    written, seed = 0, args.seed
    with open(path, "wb") as f:
        while written < size:
            seed += 1
            corpus = path.parent / f"fresh-{seed}"
            subprocess.run([sys.executable, str(ROOT / "tests" / "find" / "make_corpus.py"), "--seed", str(seed),
                            "--files", "1000", "--out", str(corpus)], check=True)
            for name in sorted(n for n in os.listdir(corpus) if n.endswith(".bin")):
                data = (corpus / name).read_bytes()[:size - written]
                f.write(data)
                written += len(data)
            for name in os.listdir(corpus):
                (corpus / name).unlink()
            corpus.rmdir()


def measure(args, build, d):
    corpus = d / "corpus"
    subprocess.run([sys.executable, str(ROOT / "tests" / "find" / "make_corpus.py"), "--seed", str(args.seed),
                    "--out", str(corpus)], check=True)
    figures = {"scan": score_corpus.score(str(build / "palfind"), str(corpus))}
    figures["palettes"] = measure_palettes(build, corpus, d)
    figures["speed"] = measure_speed(args, build, corpus, d)
    return figures


def print_rows(args, f):
    s = f["scan"]
    print(f"| palfind's scan, corpus of seed {s['seed']}: planted palettes found | "
          f"{s['found']} of {s['planted']} = {100 * s['found_share']:.1f}% |")
    print(f"| palfind's scan, same corpus: listed words that are planted | "
          f"{100 * s['planted_share']:.1f}% of {s['listed_words']} |")
    kinds = {}
    for _, p in s["missed"]:
        key = f"{p['words']} words {p['kind']}"
        kinds[key] = kinds.get(key, 0) + 1
    print(f"| palfind's scan misses | {', '.join(f'{n} x {k}' for k, n in sorted(kinds.items())) or 'none'} |")
    p = f["palettes"]
    print(f"| --palette, each planted palette exported by palconv as gpl: found at its offset, first | "
          f"{p['at_offset']} of {p['planted']} |")
    print(f"| --palette, each palette of 16 split 8 and 8: both pieces, first | {p['split_found']} of {p['split']} |")
    print(f"| --palette, a 256 x 256 picture in each palette's colours: the palette among the first 3 lines | "
          f"{p['pictures']} of {p['planted']} |")
    for name, what in SPEED_INPUTS.items():
        scan, look, read = f["speed"][name]
        print(f"| palfind, {args.mib} MiB of {what}: palfind / read (median of {args.pairs} pairs) | "
              f"{scan * 1000:.0f} ms / {read * 1000:.0f} ms = {scan / read:.1f} |")
        print(f"| palfind --palette, {args.mib} MiB of {what}: palfind / read | "
              f"{look * 1000:.0f} ms / {read * 1000:.0f} ms = {look / read:.1f} |")
    m = f["speed"]["memory"]
    for task, (small, large) in m.items():
        print(f"| peak memory, palfind{' --palette' if task == 'palette' else ''}: 1 KiB / {args.mib} MiB | "
              f"{small} KiB / {large} KiB (growth {large - small} KiB) |")
