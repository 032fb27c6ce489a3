#!/usr/bin/env python3
"""The README's recipes, run as a reader would run them.

Each case takes its commands from README.md itself, so that a recipe that
stops working, or is edited into one that does not work, fails here. The
commands run in a fresh empty directory, in `sh`, with the built palconv
first on PATH; the case then checks what they printed and left. `--list`
prints the case names, each led by its label (`docs.NAME`); ctest runs each
with `--case NAME`.
"""

import argparse
import os
import random
import re
import shlex
import struct
import subprocess
import sys
import tempfile
import zlib
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parents[1] / "e2e"))
from e2e_harness import ROOT, TIMEOUT, Failure, check, check_equal  # noqa: E402

README = ROOT / "README.md"


def section(title):
    """The README's text under the heading `title`, down to the next heading
    of the same or a higher level; lines inside code blocks are never taken
    for headings."""
    taken, level, fenced = [], None, False
    for line in README.read_text(encoding="utf-8").splitlines():
        if line.startswith("```"):
            fenced = not fenced
        heading = None if fenced else re.fullmatch(r"(#+) (.*)", line)
        if heading and level is not None and len(heading.group(1)) <= level:
            break
        if level is not None:
            taken.append(line)
        elif heading and heading.group(2) == title:
            level = len(heading.group(1))
    check(level is not None, f"the README has no heading {title!r}")
    return "\n".join(taken)


def code_blocks(text, language):
    """The bodies of the code blocks in `text` fenced as ```LANGUAGE."""
    return re.findall(rf"^```{language}\n(.*?)^```$", text, re.MULTILINE | re.DOTALL)


def one_block(title, language, holding):
    """The one code block under `title` whose text holds `holding`."""
    found = [body for body in code_blocks(section(title), language) if holding in body]
    check_equal(len(found), 1, f"code blocks under {title!r} holding {holding!r}")
    return found[0]


LEVELS = bytes.fromhex("00 00 20 20 4A 4A 6A 6A 94 94 BD BD DE DE FF FF")


def palette_of(data):
    """The palette for `data`, from the README's level table."""
    if len(data) % 2:
        data += b"\0"
    words = [data[i] + 256 * data[i + 1] for i in range(0, len(data), 2)]
    out = bytes(LEVELS[word >> shift & 15] for word in words for shift in (0, 4, 8))
    return out + bytes(max(0, 768 - len(out)))


class Case:
    """A fresh directory, and a shell in it that finds the built palconv."""

    def __init__(self, args, directory):
        self.args = args
        self.dir = Path(directory)
        bin_dir = self.dir.parent / "bin"
        bin_dir.mkdir(exist_ok=True)
        (bin_dir / "palconv").symlink_to(os.path.abspath(args.palconv))
        self.environment = dict(os.environ, PATH=f"{bin_dir}{os.pathsep}{os.environ['PATH']}", LC_ALL="C")

    def shell(self, commands, cwd=None):
        """Runs `commands` in sh; returns the exit status and both streams."""
        result = subprocess.run(["sh", "-c", commands], cwd=cwd or self.dir, env=self.environment,
                                capture_output=True, timeout=TIMEOUT)
        return result.returncode, result.stdout, result.stderr

    def shell_succeeds(self, commands, cwd=None):
        status, stdout, stderr = self.shell(commands, cwd)
        check_equal((status, stderr), (0, b""), f"status and standard error of {commands!r}")
        return stdout

    def tree(self, top):
        return sorted(str(p.relative_to(top)) for p in top.rglob("*"))


CASES = {}


def case(label):
    def register(function):
        CASES[f"{label}.{function.__name__}"] = function
        return function

    return register


@case("install")
def prefix_with_a_space(t):
    # The Install section's own lines, into a prefix whose name has a space,
    # from this build rather than the release build; the files it lists are
    # all that is installed, and uninstalling takes all of them away again.
    text = section("Install")
    listed = sorted(set(re.findall(r"`((?:bin|share)/[^`]+)`", text)))
    lines = [line for body in code_blocks(text, "sh") for line in body.splitlines()
             if line.startswith("cmake --install") or "uninstall.cmake" in line]
    check_equal(len(lines), 2, f"install and uninstall lines in {lines!r}")
    prefix = t.dir / "my programs"

    def run(line):
        line = (line.replace("build/release", shlex.quote(t.args.build_dir))
                .replace("~/.local", shlex.quote(str(prefix))))
        t.shell_succeeds(shlex.quote(t.args.cmake) + line[len("cmake"):], cwd=ROOT)

    install, uninstall = lines
    prefix.mkdir()
    run(install)
    installed = [name for name in t.tree(prefix) if (prefix / name).is_file()]
    check_equal(installed, listed, "the files installed, as the README lists them")
    (t.dir / "in.bin").write_bytes(b"\x21\x03")
    t.shell_succeeds(f"{shlex.quote(str(prefix / 'bin' / 'palconv'))} in.bin out.pal")
    check_equal((t.dir / "out.pal").read_bytes()[:3], b"\x00\x20\x20", "palette from the installed program")
    run(uninstall)
    check_equal(t.tree(prefix), [], "what is left in the prefix")

    # Someone else's files stay, and so do the directories that hold them.
    others = ["bin/theirs", "share/doc/theirs/copyright"]
    for name in others:
        (prefix / name).parent.mkdir(parents=True, exist_ok=True)
        (prefix / name).write_bytes(b"")
    kept = t.tree(prefix)
    run(install)
    run(uninstall)
    check_equal(t.tree(prefix), kept, "what is left beside others' files")


@case("docs")
def many_files_at_once(t):
    # Names that word splitting, quoting or line-based input would break, a
    # leading dash, a directory that only looks like an input, and a second
    # run in which one output cannot be made.
    recipe = one_block("Many files at once", "sh", "xargs")
    inputs = {"a.bin": b"\x21\x03", "my colours.bin": b"\xEE\x0E", "sub dir/it's.bin": b"\x98",
              "-dash.bin": b"\x00\x0F\xCA", "two\nlines.bin": b"\xFF\x0F", "x.bin.bin": b""}
    for name, data in inputs.items():
        (t.dir / name).parent.mkdir(exist_ok=True)
        (t.dir / name).write_bytes(data)
    (t.dir / "folder.bin").mkdir()
    check_equal(t.shell_succeeds(recipe), b"", "output of the recipe")
    for name, data in inputs.items():
        output = t.dir / (name[:-len(".bin")] + ".pal")
        check_equal(output.read_bytes(), palette_of(data), f"palette of {name!r}")
    check_equal(len(t.tree(t.dir)), 2 * len(inputs) + 2, f"files after the recipe: {t.tree(t.dir)}")

    (t.dir / "locked.bin").write_bytes(b"\x21\x03")
    (t.dir / "locked.pal").mkdir()
    status, stdout, stderr = t.shell(recipe)
    check_equal((status, stderr), (123, b""), "status and standard error with one failure")
    check(b'Cant open "./locked.pal"' in stdout, f"message for the failure: {stdout!r}")


def read_png(data):
    """Width, height and rows of RGB bytes of a PNG as draw_palette.py writes
    it: 8-bit RGB, rows unfiltered."""
    check_equal(data[:8], b"\x89PNG\r\n\x1a\n", "PNG signature")
    position, chunks = 8, {}
    while position < len(data):
        length, kind = struct.unpack(">I4s", data[position:position + 8])
        chunks[kind] = chunks.get(kind, b"") + data[position + 8:position + 8 + length]
        position += 12 + length
    width, height, depth, colour = struct.unpack(">IIBB", chunks[b"IHDR"][:10])
    check_equal((depth, colour), (8, 2), "PNG depth and colour type")
    raw = zlib.decompress(chunks[b"IDAT"])
    stride = 1 + 3 * width
    check_equal(len(raw), stride * height, "PNG data size")
    rows = [raw[y * stride:(y + 1) * stride] for y in range(height)]
    check(all(row[0] == 0 for row in rows), "PNG rows are filtered")
    return width, height, [row[1:] for row in rows]


@case("docs")
def seeing_a_palette(t):
    # Palettes of every shape: full rows, a short last row, a last entry cut
    # short, a single entry. Every entry is seen, at any length.
    ppm_recipe = one_block("Seeing a palette", "sh", "P6")
    draw_recipe = one_block("Seeing a palette", "sh", "draw_palette.py")
    (t.dir / "examples").symlink_to(ROOT / "examples")
    pictures = re.findall(r"(?:--swatch (\d+) )?colours\.pal (\S+\.png)", draw_recipe)
    check(pictures, f"pictures drawn by {draw_recipe!r}")
    for size in [768, 900, 960, 1000, 3]:
        palette = random.Random(size).randbytes(size)
        (t.dir / "colours.pal").write_bytes(palette)
        t.shell_succeeds(ppm_recipe)
        rows = -(-size // 48)
        check_equal((t.dir / "colours.ppm").read_bytes(),
                    f"P6 16 {rows} 255\n".encode() + palette + bytes(48 * rows - size), f"PPM of {size} bytes")

        t.shell_succeeds(draw_recipe)
        for swatch, name in pictures:
            swatch = int(swatch or 44)
            gap = max(1, swatch // 11)
            width, height, picture = read_png((t.dir / name).read_bytes())
            check_equal((width, height), (16 * (swatch + gap) + gap, rows * (swatch + gap) + gap),
                        f"size of {name} for {size} bytes")
            # Left of the middle of each swatch: clear of its label and, for a
            # cell with no whole entry, of its cross, on white.
            for index in range(16 * rows):
                y = gap + index // 16 * (swatch + gap) + swatch // 2
                x = gap + index % 16 * (swatch + gap) + 1
                entry = palette[3 * index:3 * index + 3]
                expected = entry if len(entry) == 3 else b"\xff\xff\xff"
                check_equal(picture[y][3 * x:3 * x + 3], expected, f"entry {index} in {name} for {size} bytes")
    t.shell_succeeds("python3 examples/draw_palette.py examples/testcard.pal card.png")
    check_equal((t.dir / "card.png").read_bytes(), (ROOT / "examples" / "testcard.png").read_bytes(),
                "the README's picture, drawn again from the test card's palette")


@case("docs")
def worked_example(t):
    # Each "$ " line is run in turn; the lines below it are what it prints.
    session = code_blocks(section("A worked example"), "")[0]
    steps = []
    for line in session.splitlines():
        if line.startswith("$ "):
            steps.append((line[2:], []))
        else:
            check(steps, f"output before any command: {line!r}")
            steps[-1][1].append(line)
    check(len(steps) >= 3, f"commands in the worked example: {steps!r}")
    for command, lines in steps:
        expected = "".join(line + "\n" for line in lines).encode()
        check_equal(t.shell_succeeds(command), expected, f"output of {command!r}")


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--list", action="store_true", help="print the case names")
    parser.add_argument("--case", help="the case to run")
    parser.add_argument("--build-dir", help="the build directory that made the program")
    parser.add_argument("--cmake", default="cmake", help="the cmake program")
    parser.add_argument("palconv", nargs="?", help="the program under test")
    args = parser.parse_args()
    if args.list:
        print(";".join(CASES), end="")
        return 0
    with tempfile.TemporaryDirectory(prefix=f"palconv-{args.case}-") as top:
        directory = Path(top) / "work"
        directory.mkdir()
        try:
            CASES[args.case](Case(args, directory))
        except Failure as failure:
            print(f"FAILED {args.case}: {failure}")
            return 1
    print(f"passed {args.case}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
