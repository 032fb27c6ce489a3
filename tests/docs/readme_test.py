#!/usr/bin/env python3
"""The README's and doc/'s command blocks, run as a reader would run them.

Each case takes its commands from the documents themselves, so that a
recipe that stops working, or is edited into one that does not work, fails
here. The commands run in a fresh empty directory, in `sh`, with the built
palconv and unpalconv first on PATH; the case then checks what they printed
and left. Every command block a user would run is taken by a case or named
in LEFT_OUT with the reason, and `every_block_is_run` holds the documents to
that. `--list` prints the case names, each led by its label (`docs.NAME`);
ctest runs each with `--case NAME`.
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

SKIPPED = 77
README = "README.md"
RECIPES = "doc/recipes.md"
FILES = "doc/files.md"
DEVELOPMENT = "doc/development.md"
WINDOWS = "doc/windows.md"
INSTALL = "doc/install.md"


class Skipped(Exception):
    pass


def documents():
    return [README] + sorted(str(p.relative_to(ROOT)) for p in (ROOT / "doc").glob("*.md"))


def blocks(document):
    """(heading, language, body) for every fenced block of `document`, under
    the nearest heading above it."""
    found, heading, fence = [], None, None
    for line in (ROOT / document).read_text(encoding="utf-8").splitlines(keepends=True):
        if fence is None:
            if line.startswith("```"):
                fence = (heading, line[3:].strip(), [])
            elif re.match(r"#+ ", line):
                heading = line.lstrip("#").strip()
        elif line.startswith("```"):
            found.append((fence[0], fence[1], "".join(fence[2])))
            fence = None
        else:
            fence[2].append(line)
    return found


def is_command(language, body):
    """A block a reader would type: shell, cmd or PowerShell, or a session
    of `$ ` lines."""
    return language in ("sh", "bat", "powershell") or (language == "" and body.startswith("$ "))


def find_block(document, heading, holding):
    """The one command block under `heading` of `document` holding `holding`."""
    found = [body for under, language, body in blocks(document)
             if under == heading and is_command(language, body) and holding in body]
    check_equal(len(found), 1, f"command blocks under {heading!r} of {document} holding {holding!r}")
    return found[0]


def output_after(document, commands):
    """The untagged block that follows the command block `commands`: what
    the document says those commands print."""
    found = blocks(document)
    for index, (_, language, body) in enumerate(found):
        if body == commands:
            check(index + 1 < len(found) and found[index + 1][1] == "", f"an output block after {commands!r}")
            return found[index + 1][2]
    raise Failure(f"no command block {commands!r} in {document}")


def section(document, heading):
    """The prose of `document` from `heading` to the next heading."""
    text = (ROOT / document).read_text(encoding="utf-8")
    match = re.search(rf"^#+ {re.escape(heading)}\n(.*?)(?=^#+ |\Z)", text, re.MULTILINE | re.DOTALL)
    check(match, f"{document} has no heading {heading!r}")
    return match.group(1)


LEVELS = bytes.fromhex("00 00 20 20 4A 4A 6A 6A 94 94 BD BD DE DE FF FF")


def palette_of(data):
    """The raw palette for `data`, from the README's level table."""
    if len(data) % 2:
        data += b"\0"
    words = [data[i] + 256 * data[i + 1] for i in range(0, len(data), 2)]
    out = bytes(LEVELS[word >> shift & 15] for word in words for shift in (0, 4, 8))
    return out + bytes(max(0, 768 - len(out)))


def game_rom():
    """Random bytes around 64 colour words at byte 4096: eight ramps of
    eight shades, each ending in odd codes, which a patch puts back as they
    were; word 5 is 0x0642, far from pure red."""
    generator = random.Random(5)
    words = []
    for red, green, blue in [(1, 1, 1), (1, 0, 0), (0, 1, 0), (0, 0, 1), (1, 1, 0), (0, 1, 1), (1, 0, 1), (1, 1, 1)]:
        for step in range(8):
            code = 15 if step == 7 else 2 * step
            words.append(code * red | code * green << 4 | code * blue << 8)
    words[5] = 0x0642
    return generator.randbytes(4096) + b"".join(word.to_bytes(2, "little") for word in words) + \
        generator.randbytes(1000)


class Case:
    """A fresh directory, and a shell in it that finds the built programs."""

    def __init__(self, args, directory):
        self.args = args
        self.dir = Path(directory)
        bin_dir = self.dir.parent / "bin"
        bin_dir.mkdir(exist_ok=True)
        self.palconv = os.path.abspath(args.palconv)
        self.unpalconv = os.path.join(os.path.dirname(self.palconv), "unpalconv")
        self.palfind = os.path.join(os.path.dirname(self.palconv), "palfind")
        (bin_dir / "palconv").symlink_to(self.palconv)
        for program in (self.unpalconv, self.palfind):
            if os.path.exists(program):
                (bin_dir / os.path.basename(program)).symlink_to(program)
        path = os.pathsep.join([str(bin_dir), os.path.dirname(os.path.abspath(args.cmake)), os.environ["PATH"]])
        self.environment = dict(os.environ, PATH=path, LC_ALL="C")

    def needs_unpalconv(self):
        check(os.path.exists(self.unpalconv), f"unpalconv is built beside palconv: {self.unpalconv}")

    def shell(self, commands, cwd=None, timeout=TIMEOUT, environment=None):
        """Runs `commands` in sh; returns the exit status and both streams."""
        result = subprocess.run(["sh", "-c", commands], cwd=cwd or self.dir, env=environment or self.environment,
                                capture_output=True, timeout=timeout)
        return result.returncode, result.stdout, result.stderr

    def shell_succeeds(self, commands, cwd=None):
        status, stdout, stderr = self.shell(commands, cwd)
        check_equal((status, stderr), (0, b""), f"status and standard error of {commands!r}")
        return stdout

    def tree(self, top):
        return sorted(str(p.relative_to(top)) for p in top.rglob("*"))


CASES = {}
# Every command block a case takes, as (document, heading, a string only it holds).
TAKEN = []
# The command blocks no case runs, and why.
LEFT_OUT = [
    (WINDOWS, "Building and running", "apt-get install", "installs packages as root"),
    (WINDOWS, "Building and running", "errorlevel", "Windows' cmd"),
    (WINDOWS, "Building and running", "$LASTEXITCODE", "Windows' PowerShell"),
    (WINDOWS, "Standard input and output", "type words.bin", "Windows' cmd; windows_stream_cases.py runs the same"
     " under wine"),
    (RECIPES, "Getting the words out of a larger file", "ReadAllBytes", "Windows' PowerShell"),
    (DEVELOPMENT, "Adding an end-to-end case", "PALCONV_PREFIX",
     "runs the end-to-end suite under valgrind in the memcheck build, as the memcheck workflow does"),
]


def case(label, *taken):
    """Registers a case; `taken` names the blocks it runs, as (document,
    heading, holding), handed to it in that order."""
    def register(function):
        TAKEN.extend(taken)
        CASES[f"{label}.{function.__name__}"] = lambda t: function(t, *(find_block(*block) for block in taken))
        return function

    return register


QUICK_START = ["cmake --workflow --preset release && build/release/palconv examples/testcard.bin testcard.pal",
               "cmake --workflow --preset test"]


@case("docs", (README, "palconv", "cmake --workflow --preset test"), (README, "palconv", "cmp testcard.pal"))
def quick_start(t, lines, check_line):
    # Exactly two lines, first of all the README's blocks; .ci/run runs the
    # second, and the first's conversion runs here with the program under
    # test. The first screen says what both programs do and holds the quick
    # start, the check and how to put them on PATH.
    first = next(body for _, language, body in blocks(README) if is_command(language, body))
    check_equal(first, lines, "the README's first command block")
    check_equal(lines.splitlines(), QUICK_START, "the quick start")
    # It says what a colour word is, with the levels of the table below.
    screen = " ".join((ROOT / README).read_text(encoding="utf-8").splitlines()[:40])
    levels = ", ".join(str(level) for level in sorted(set(LEVELS))[:-1]) + f" and {LEVELS[-1]}"
    for needed in [*QUICK_START, check_line.strip(), "cmake --install", "~/.local/bin", "unpalconv",
                   "two bytes, low byte first", "three 4-bit fields", levels]:
        check(needed in screen, f"the README's first 40 lines hold {needed!r}")
    (t.dir / "examples").symlink_to(ROOT / "examples")
    build, convert = QUICK_START[0].split(" && ")
    t.shell_succeeds(convert.replace("build/release/palconv", shlex.quote(t.palconv)))
    check_equal(t.shell_succeeds(check_line), b"", "what the check prints")


@case("install", (README, "palconv", "cmake --install"), (INSTALL, "Install and remove", "uninstall.cmake"))
def prefix_with_a_space(t, install, uninstall):
    # The README's own install and uninstall lines, into a prefix whose name
    # has a space, from this build rather than the release build; the files
    # it lists are all that is installed, the programs are then found by
    # name with the prefix's bin on PATH, and so are their manual pages;
    # uninstalling takes all of them away again.
    listed = sorted(set(re.findall(r"`((?:bin|share)/[^`]+)`", section(INSTALL, "Install and remove"))))
    check(listed, "the files the README lists")
    prefix = t.dir / "my programs"

    def run(line):
        check(line.startswith("cmake "), f"a cmake line: {line!r}")
        line = (line.strip().replace("build/release", shlex.quote(t.args.build_dir))
                .replace("~/.local", shlex.quote(str(prefix))))
        t.shell_succeeds(shlex.quote(t.args.cmake) + line[len("cmake"):], cwd=ROOT)

    prefix.mkdir()
    run(install)
    installed = [name for name in t.tree(prefix) if (prefix / name).is_file()]
    check_equal(installed, listed, "the files installed, as the README lists them")
    (t.dir / "in.bin").write_bytes(b"\x21\x03")
    environment = dict(os.environ, PATH=f"{prefix / 'bin'}{os.pathsep}/usr/bin:/bin", LC_ALL="C")
    environment.pop("MANPATH", None)
    status, stdout, stderr = t.shell("palconv in.bin out.pal && unpalconv out.pal back.bin && command -v palconv",
                                     environment=environment)
    check_equal((status, stdout, stderr), (0, f"{prefix / 'bin' / 'palconv'}\n".encode(), b""),
                "the installed programs, run by name")
    check_equal((t.dir / "out.pal").read_bytes()[:3], b"\x00\x20\x20", "palette from the installed program")
    check_equal((t.dir / "back.bin").read_bytes()[:2], b"\x20\x02", "words from the installed unpalconv")
    if subprocess.run(["sh", "-c", "command -v man"], capture_output=True).returncode == 0:
        for program in ("palconv", "unpalconv", "palfind"):
            status, stdout, _ = t.shell(f"man -w {program}", environment=environment)
            check_equal((status, stdout), (0, f"{prefix / 'share/man/man1' / program}.1.gz\n".encode()),
                        f"where man finds {program}'s page with only the prefix's bin added to PATH")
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


def png_rgba(data):
    """Width, height and rows of RGBA pixels of an 8-bit, non-interlaced PNG
    of any colour type: what an editor needs to open palconv's picture."""
    check_equal(data[:8], b"\x89PNG\r\n\x1a\n", "PNG signature")
    position, chunks = 8, {}
    while position < len(data):
        length, kind = struct.unpack(">I4s", data[position:position + 8])
        chunks[kind] = chunks.get(kind, b"") + data[position + 8:position + 8 + length]
        position += 12 + length
    width, height, depth, colour, _, _, interlace = struct.unpack(">IIBBBBB", chunks[b"IHDR"])
    check_equal((depth, interlace), (8, 0), "the picture's bit depth and interlacing, as this editor takes them")
    channels = {0: 1, 2: 3, 3: 1, 4: 2, 6: 4}[colour]
    raw, stride = zlib.decompress(chunks[b"IDAT"]), channels * width
    rows, previous = [], bytearray(stride)
    for y in range(height):
        kind, line = raw[y * (stride + 1)], bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        for x in range(stride):
            left = line[x - channels] if x >= channels else 0
            up, corner = previous[x], previous[x - channels] if x >= channels else 0
            guess = left + up - corner
            paeth = min((abs(guess - left), 0, left), (abs(guess - up), 1, up), (abs(guess - corner), 2, corner))[2]
            line[x] = (line[x] + [0, left, up, (left + up) // 2, paeth][kind]) & 0xFF
        rows.append(line)
        previous = line
    plte, trns = chunks.get(b"PLTE", b""), chunks.get(b"tRNS", b"")

    def pixel(line, x):
        values = line[channels * x:channels * (x + 1)]
        if colour == 3:
            return tuple(plte[3 * values[0]:3 * values[0] + 3]) + (trns[values[0]] if values[0] < len(trns) else 255,)
        if colour in (0, 4):
            return (values[0],) * 3 + ((values[1],) if colour == 4 else (255,))
        return tuple(values) + (() if colour == 6 else (255,))

    return width, height, [[pixel(line, x) for x in range(width)] for line in rows]


def png_of(width, height, rows):
    """An 8-bit RGBA PNG of rows of RGBA pixels, as an editor saves one."""
    def chunk(kind, body):
        return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body))

    raw = b"".join(b"\0" + bytes(value for pixel in row for value in pixel) for row in rows)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0))
            + chunk(b"IDAT", zlib.compress(raw)) + chunk(b"IEND", b""))


def paint_swatch(path, index, colour):
    """Fills swatch `index` of palconv's picture with `colour`, as one would
    in an image editor, and saves the picture as RGBA."""
    width, height, rows = png_rgba(path.read_bytes())
    cell = width // 16
    top, left = index // 16 * cell, index % 16 * cell
    for y in range(top, top + cell):
        rows[y][left:left + cell] = [colour + (255,)] * cell
    path.write_bytes(png_of(width, height, rows))


def edit_gpl_entry(path, index, colour):
    """Sets entry `index` of a GIMP palette, as one would in GIMP's palette
    editor."""
    data = path.read_bytes()
    check(data.startswith(b"GIMP Palette\n"), f"a GIMP palette: {data[:40]!r}")
    lines = data.decode("utf-8").split("\n")
    entries = [number for number, line in enumerate(lines) if re.match(r"\s*\d+\s+\d+\s+\d+(\s|$)", line)]
    check(len(entries) > index, f"entries in the GIMP palette: {lines!r}")
    lines[entries[index]] = "{:3d} {:3d} {:3d}\tIndex {}".format(*colour, index)
    path.write_text("\n".join(lines), encoding="utf-8")


WALK_THROUGH = "Editing the colours in a file"


def colours_in(path):
    """The colours of palconv's picture, swatch by swatch, or of a GIMP
    palette, entry by entry."""
    if path.suffix == ".png":
        width, height, rows = png_rgba(path.read_bytes())
        cell = width // 16
        return [rows[y][x][:3] for y in range(0, height, cell) for x in range(0, width, cell)]
    entries = re.findall(r"^ *(\d+) +(\d+) +(\d+)\t", path.read_text(encoding="utf-8"), re.MULTILINE)
    return [tuple(int(level) for level in entry) for entry in entries]


def walk_through(t, out, back, picture, edit):
    # The README's walk-through on a made-up game.rom: the words are taken
    # out and drawn, entry 5 is painted pure red as an editor would, and the
    # words go back into a copy, where only word 5's two bytes change, as
    # the README shows cmp -l printing them.
    t.needs_unpalconv()
    rom = game_rom()
    (t.dir / "game.rom").write_bytes(rom)
    shown = output_after(README, back)
    if picture != "colours.png":
        check(f"`{picture}`" in section(README, WALK_THROUGH), f"the walk-through offers {picture}")
        out, back = out.replace("colours.png", picture), back.replace("colours.png", picture)
    check_equal(t.shell_succeeds(out), b"", "what taking the words out prints")
    entries = palette_of(rom[4096:4096 + 128])
    check_equal(colours_in(t.dir / picture), [tuple(entries[i:i + 3]) for i in range(0, 3 * 64, 3)],
                f"the colours of the words taken out into {picture}")
    edit(t.dir / picture, 5, (255, 0, 0))
    status, stdout, stderr = t.shell(back)
    check_equal((status, stdout.decode(), stderr), (1, shown, b""),
                "status, output and standard error of the way back (cmp exits 1 on a difference)")
    check_equal((t.dir / "edited.rom").read_bytes(), rom[:4106] + b"\x0e\x00" + rom[4108:], "the edited copy")
    check_equal((t.dir / "game.rom").read_bytes(), rom, "the original file, left alone")


@case("docs", (README, WALK_THROUGH, "palfind --lines=1 game.rom"))
def walk_through_starts_with_palfind(t, find):
    # The walk-through starts where the user knows no offset: palfind says
    # it, as the README shows, and its --show shows the words that palconv
    # then takes out.
    check(os.path.exists(t.palfind), f"palfind is built beside palconv: {t.palfind}")
    rom = game_rom()
    (t.dir / "game.rom").write_bytes(rom)
    check_equal(t.shell_succeeds(find).decode(), output_after(README, find), "what palfind prints")
    shown = t.shell_succeeds("palfind --show --offset=4096 --count=64 game.rom").decode().splitlines()
    check_equal(len(shown), 4, "rows that --show prints for 64 words")
    words = [int(word, 16) for row in shown for word in row.split()[1:]]
    check_equal(words, [rom[i] | rom[i + 1] << 8 for i in range(4096, 4224, 2)], "the words --show prints")
    check("palfind --show --offset=4096\n--count=64 game.rom" in section(README, WALK_THROUGH), "the --show line")


@case("docs", (README, WALK_THROUGH, "palconv --offset=4096 --count=64 game.rom colours.png"),
      (README, WALK_THROUGH, "unpalconv --into=game.rom"))
def walk_through_png(t, out, back):
    walk_through(t, out, back, "colours.png", paint_swatch)


@case("docs", (README, WALK_THROUGH, "palconv --offset=4096 --count=64 game.rom colours.png"),
      (README, WALK_THROUGH, "unpalconv --into=game.rom"))
def walk_through_gpl(t, out, back):
    walk_through(t, out, back, "colours.gpl", edit_gpl_entry)


@case("docs", (DEVELOPMENT, "The test card", "examples/testcard.png"))
def readme_picture(t, command):
    # The README's picture is palconv's own drawing of the test card: this
    # fails once palconv draws it otherwise, and the picture must be made
    # again with the line in doc/development.md.
    (t.dir / "examples").symlink_to(ROOT / "examples")
    check(command.strip().startswith("build/release/palconv "), f"the command that makes the picture: {command!r}")
    line = command.replace("build/release/palconv", shlex.quote(t.palconv))
    t.shell_succeeds(line.replace("examples/testcard.png", "card.png"))
    check_equal((t.dir / "card.png").read_bytes(), (ROOT / "examples" / "testcard.png").read_bytes(),
                "the README's picture, against palconv's drawing of the test card")
    check("](examples/testcard.png)" in (ROOT / README).read_text(encoding="utf-8"), "the README shows the picture")


@case("docs", (RECIPES, "Many files at once", "xargs"))
def many_files_at_once(t, recipe):
    # Names that word splitting, quoting or line-based input would break, a
    # leading dash, a directory that only looks like an input, and a second
    # run in which one output cannot be made.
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


@case("docs", (RECIPES, "Getting the words out of a larger file", "tail -c"))
def getting_the_words_out(t, recipe):
    # Each of the three lines gives the same 128 bytes; and an offset past
    # the end gives an empty cut and an all-black palette, exit status 0, as
    # the README warns.
    rom = game_rom()
    (t.dir / "game.rom").write_bytes(rom)
    lines = recipe.splitlines()
    check_equal(len(lines), 3, f"lines of {recipe!r}")
    for line in lines[:2]:
        (t.dir / "colours.bin").unlink(missing_ok=True)
        status, _, _ = t.shell(line)
        check_equal(status, 0, f"status of {line!r}")
        check_equal((t.dir / "colours.bin").read_bytes(), rom[4096:4096 + 128], f"what {line!r} cut out")
    status, stdout, _ = t.shell(lines[2])
    check_equal((status, stdout), (0, b""), f"status and output of {lines[2]!r}")
    check_equal((t.dir / "colours.pal").read_bytes(), palette_of(rom[4096:4096 + 128]), "the palette")
    status, stdout, _ = t.shell(lines[2].replace("skip=4096", f"skip={len(rom) + 10}"))
    check_equal((status, stdout), (0, b""), "status and output with an offset past the end")
    check_equal((t.dir / "colours.pal").read_bytes(), bytes(768), "the palette of an empty cut")


@case("docs", (RECIPES, "Seeing a raw palette", "P6"))
def seeing_a_raw_palette(t, recipe):
    # Palettes of every shape: full rows, a short last row, a last entry cut
    # short, a single entry. Every entry is seen, at any length.
    for size in [768, 900, 960, 1000, 3]:
        palette = random.Random(size).randbytes(size)
        (t.dir / "colours.pal").write_bytes(palette)
        t.shell_succeeds(recipe)
        rows = -(-size // 48)
        check_equal((t.dir / "colours.ppm").read_bytes(),
                    f"P6 16 {rows} 255\n".encode() + palette + bytes(48 * rows - size), f"PPM of {size} bytes")


@case("docs", (RECIPES, "Editing a raw palette in place", "colours.pal edited.rom"))
def raw_palette_in_place(t, recipe):
    # The raw round trip, line for line: only the edited word's two bytes
    # change, as the recipe shows cmp -l printing them, odd codes and bits
    # 12-15 of the others included.
    t.needs_unpalconv()
    rom = game_rom()
    (t.dir / "game.rom").write_bytes(rom)
    status, stdout, stderr = t.shell(recipe)
    shown = output_after(RECIPES, recipe)
    check_equal((status, stdout.decode(), stderr), (1, shown, b""), "status, output and standard error of the recipe")
    check_equal((t.dir / "edited.rom").read_bytes(), rom[:4106] + b"\x0e\x00" + rom[4108:], "the edited copy")


@case("docs", (RECIPES, "A worked example", "$ palconv example.bin"))
def worked_example(t, session):
    # Each "$ " line is run in turn; the lines below it are what it prints.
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


@case("docs")
def usage_texts(t):
    # The usage texts doc/files.md shows are what --help prints, line for
    # line and in order, on standard output with exit status 0.
    t.needs_unpalconv()
    shown = [body for heading, language, body in blocks(FILES) if language == "text"]
    check_equal(len(shown), 2, "usage texts shown in doc/files.md")
    for program, text in zip(("palconv", "unpalconv"), shown):
        status, stdout, stderr = t.shell(f"{program} --help")
        check_equal((status, stderr), (0, b""), f"status and standard error of {program} --help")
        printed = stdout.decode().splitlines()
        position = 0
        for line in text.splitlines():
            check(line in printed[position:], f"{line!r} in {program}'s usage text, in order: {printed!r}")
            position = printed.index(line, position) + 1


@case("install", (INSTALL, "Checking a release", "sha256sum -c"))
def checking_a_release(t, recipe):
    # As written, in a fresh clone of the commit checked out here (what is
    # committed, not what is being edited): two builds from scratch agree.
    status, _, _ = t.shell(f"git -C {shlex.quote(str(ROOT))} rev-parse --verify HEAD")
    if status != 0:
        raise Skipped("the sources are not a git clone")
    clone = t.dir / "palconv"
    t.shell_succeeds(f"git clone --quiet {shlex.quote(str(ROOT))} {shlex.quote(str(clone))}")
    commit = t.shell_succeeds("git rev-parse HEAD", cwd=clone).decode().strip()
    environment = dict(t.environment, CMAKE_BUILD_PARALLEL_LEVEL="4")
    environment.pop("SOURCE_DATE_EPOCH", None)
    status, stdout, stderr = t.shell(recipe, cwd=clone, timeout=1200, environment=environment)
    lines = stdout.decode().splitlines()
    check_equal(status, 0, f"status of checking a release; its last lines: {lines[-20:]!r} {stderr[-2000:]!r}")
    check_equal(lines[0], f"checking {commit}", "the commit checked")
    check(re.fullmatch(r"palconv_[0-9.]+_amd64\.deb: OK", lines[-1]), f"the check's last line: {lines[-1]!r}")


def link_targets(document):
    text = (ROOT / document).read_text(encoding="utf-8")
    text = re.sub(r"^```.*?^```$", "", text, flags=re.MULTILINE | re.DOTALL)
    return re.findall(r"\]\(([^)\s]+)\)", text)


def anchors(document):
    """GitHub's anchors for the headings of `document`."""
    return {re.sub(r"[^\w\- ]", "", heading.lower()).replace(" ", "-")
            for heading in re.findall(r"^#+ (.*)$", (ROOT / document).read_text(encoding="utf-8"), re.MULTILINE)}


@case("docs")
def links_resolve(t):
    # Every link and picture of the README and doc/ names a file of the
    # repository, and every #anchor a heading of that file.
    for document in documents():
        for target in link_targets(document):
            check("://" not in target, f"{document}: a link out of the repository: {target}")
            name, _, anchor = target.partition("#")
            path = (ROOT / document).parent / name if name else ROOT / document
            check(path.exists(), f"{document}: {target} names no file")
            if anchor:
                check(anchor in anchors(str(path.resolve().relative_to(ROOT))), f"{document}: no heading for {target}")


@case("docs")
def every_block_is_run(t):
    # Every command block of the README and doc/ is run by a case here or
    # left out for a reason; and each block named is there, once.
    named = [block[:3] for block in LEFT_OUT] + TAKEN
    for document, heading, holding in named:
        find_block(document, heading, holding)
    for document in documents():
        for heading, language, body in blocks(document):
            if is_command(language, body):
                owners = [n for n in named if n[0] == document and n[1] == heading and n[2] in body]
                check(owners, f"{document}: no case runs the block under {heading!r}:\n{body}")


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
        except Skipped as reason:
            print(f"skipped {args.case}: {reason}")
            return SKIPPED
        except Failure as failure:
            print(f"FAILED {args.case}: {failure}")
            return 1
    print(f"passed {args.case}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
