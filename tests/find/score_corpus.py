#!/usr/bin/env python3
"""Scores palfind's scan over a corpus that make_corpus.py wrote.

    score_corpus.py PALFIND DIR [--verbose]

A planted palette counts as found when a listed range of its alignment
covers at least 75% of its words, within the first max(20, twice the number
planted) lines. Prints the share of planted palettes found, the share of
listed words that are planted, and, with --verbose, each palette missed.
"""

import argparse
import json
import os
import subprocess
import sys


def listed_ranges(palfind, path, lines):
    run = subprocess.run([palfind, f"--lines={lines}", path], capture_output=True, timeout=600)
    if run.returncode not in (0, 1):
        sys.exit(f"{palfind} {path}: status {run.returncode}: {run.stderr.decode(errors='replace')}")
    ranges = []
    for line in run.stdout.decode().splitlines():
        fields = line.split()
        ranges.append((int(fields[0], 16), int(fields[1])))
    return ranges


def covered(planted, listed):
    """Words of `planted` (offset, words) inside `listed` at its alignment."""
    (p, n), (o, c) = planted, listed
    if p % 2 != o % 2:
        return 0
    return max(0, (min(p + 2 * n, o + 2 * c) - max(p, o)) // 2)


def score(palfind, directory, verbose=False):
    with open(os.path.join(directory, "manifest.json")) as f:
        manifest = json.load(f)
    found = planted_total = listed_words = planted_words = 0
    missed = []
    for name, planted in sorted(manifest["files"].items()):
        lines = max(20, 2 * len(planted))
        listed = listed_ranges(palfind, os.path.join(directory, name), lines)
        places = [(p["offset"], p["words"]) for p in planted]
        for p, place in zip(planted, places):
            planted_total += 1
            if any(covered(place, r) * 4 >= 3 * place[1] for r in listed):
                found += 1
            else:
                missed.append((name, p))
        for r in listed:
            listed_words += r[1]
            planted_words += sum(covered(place, r) for place in places)
    result = {"seed": manifest["seed"], "planted": planted_total, "found": found,
              "found_share": found / planted_total, "listed_words": listed_words,
              "planted_share": planted_words / max(1, listed_words), "missed": missed}
    if verbose:
        for name, p in missed:
            print(f"missed {name} 0x{p['offset']:08x} {p['words']} {p['kind']}")
    return result


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("palfind")
    parser.add_argument("directory")
    parser.add_argument("--verbose", action="store_true")
    args = parser.parse_args()
    result = score(args.palfind, args.directory, args.verbose)
    print(f"seed {result['seed']}: found {result['found']} of {result['planted']} planted "
          f"({100 * result['found_share']:.1f}%); {100 * result['planted_share']:.1f}% of "
          f"{result['listed_words']} listed words planted")


if __name__ == "__main__":
    main()
