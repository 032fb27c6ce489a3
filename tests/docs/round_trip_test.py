#!/usr/bin/env python3
"""Runs the README's round trip, line for line as it stands there, on a
made-up game.rom in a fresh directory, and checks that only the edited
word's two bytes changed.

Usage: round_trip_test.py README PROGRAM_DIRECTORY"""

import os
import random
import subprocess
import sys
import tempfile
from pathlib import Path

BEGIN = "<!-- round trip:"
END = "<!-- end of round trip -->"


def commands(readme):
    text = readme.read_text()
    block = text[text.index(BEGIN):text.index(END)]
    return block.split("```sh\n", 1)[1].split("```", 1)[0]


def game_rom():
    """Random bytes around 64 colour words at byte 4096, every code even, so
    that the words come back as they went; word 5 is far from pure red."""
    generator = random.Random(5)
    words = bytearray()
    for index in range(64):
        codes = [generator.randrange(0, 16, 2) for _ in range(3)]
        if index == 5:
            codes = [2, 4, 6]
        word = codes[0] | codes[1] << 4 | codes[2] << 8
        words += bytes([word & 0xFF, word >> 8])
    return generator.randbytes(4096) + bytes(words) + generator.randbytes(1000)


def main():
    if len(sys.argv) != 3:
        sys.exit(__doc__.splitlines()[-1])
    readme, programs = Path(sys.argv[1]), os.path.abspath(sys.argv[2])
    with tempfile.TemporaryDirectory(prefix="round-trip-") as directory:
        (Path(directory) / "game.rom").write_bytes(game_rom())
        environment = dict(os.environ, PATH=programs + os.pathsep + os.environ["PATH"])
        result = subprocess.run(["sh", "-c", commands(readme)], cwd=directory, env=environment,
                                capture_output=True, text=True)
        # Word 5 was 0x0642 (42 06); pure red is code 14 alone, 0x000E (0E 00).
        expected = "4107 102  16\n4108   6   0\n"
        if result.stdout != expected or result.stderr:
            print(f"cmp -l printed {result.stdout!r}, expected {expected!r}; errors: {result.stderr!r}")
            return 1
        ppm = (Path(directory) / "colours.ppm").read_bytes()
        if not ppm.startswith(b"P6 16 16 255\n") or len(ppm) != 13 + 768:
            print("the picture is not a 16 x 16 PPM of the palette")
            return 1
    print("passed: the README's round trip changed only the edited word")
    return 0


if __name__ == "__main__":
    sys.exit(main())
