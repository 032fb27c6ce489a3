"""The palette formats from outside: every format both ways against one
small fixture, how a format is chosen, the options, the refusals, the round
trip of every level; and real palette libraries and image tools, installed
from the package registries, reading palconv's files and writing files for
unpalconv. A case whose tool is not installed skips."""

import json
import os
import re
import shutil
import struct
import subprocess
import sys
import tempfile
import zlib
from pathlib import Path

from e2e_harness import (PALETTE_SIZE, PROGRAMS, TIMEOUT, Program, Skipped, case, check, check_equal,
                         entry_of, finish, words_of)

# Three colour words: codes (1, 2, 4); (14, 10, 8) with bits 12-15 set,
# which are ignored; and (15, 15, 15). Their entries, from the levels:
# (0x00, 0x20, 0x4A), (0xFF, 0xBD, 0x94), (0xFF, 0xFF, 0xFF). Back, every
# level gives its even code, and bits 12-15 are zero.
WORDS = bytes.fromhex("2104 AEF8 FF0F")
WORDS_BACK = bytes.fromhex("2004 AE08 EE0E")
ENTRIES = bytes.fromhex("00204A FFBD94 FFFFFF")
COLOURS = [(0x00, 0x20, 0x4A), (0xFF, 0xBD, 0x94), (0xFF, 0xFF, 0xFF)]



def utf16z(text):
    return text.encode("utf-16-be") + b"\0\0"


def aco_of(swatches, names, versions=(1, 2)):
    """An Adobe Color Swatch file as Photoshop saves one: each swatch a
    colour space and its channels, named in version 2."""
    out = b""
    for version in versions:
        out += struct.pack(">HH", version, len(swatches))
        for swatch, name in zip(swatches, names):
            out += struct.pack(">5H", *swatch, *[0] * (5 - len(swatch)))
            if version == 2:
                out += struct.pack(">I", len(name) + 1) + utf16z(name)
    return out


def ase_block(kind, body):
    return struct.pack(">HI", kind, len(body)) + body


def ase_name(name):
    return struct.pack(">H", len(name) + 1) + utf16z(name)


def ase_colour(name, model, values, kind=0):
    return ase_block(1, ase_name(name) + model + struct.pack(f">{len(values)}f", *values) + struct.pack(">H", kind))


def ase_group(name, colours):
    return [ase_block(0xC001, ase_name(name))] + colours + [ase_block(0xC002, b"")]


def ase_of(blocks):
    """An Adobe Swatch Exchange file, version 1.0, of these blocks."""
    return b"ASEF" + struct.pack(">HHI", 1, 0, len(blocks)) + b"".join(blocks)


# The fixture in each format, worked out by hand; the GIMP palette, and the
# ASE's group, are named after an output called out.NAME.
FIXTURE = {
    "raw": ENTRIES + bytes(PALETTE_SIZE - 9),
    "act": ENTRIES + bytes(PALETTE_SIZE - 9) + b"\x00\x03\xFF\xFF",
    "jasc": b"JASC-PAL\r\n0100\r\n3\r\n0 32 74\r\n255 189 148\r\n255 255 255\r\n",
    "gpl": b"GIMP Palette\nName: out\nColumns: 16\n#\n"
           b"  0  32  74\tIndex 0\n255 189 148\tIndex 1\n255 255 255\tIndex 2\n",
    "riff": b"RIFF\x1C\x00\x00\x00PAL data\x10\x00\x00\x00\x00\x03\x03\x00"
            b"\x00\x20\x4A\x00\xFF\xBD\x94\x00\xFF\xFF\xFF\x00",
    "hex": b"00204a\nffbd94\nffffff\n",
    "paintnet": b"; paint.net Palette File\r\nFF00204A\r\nFFFFBD94\r\nFFFFFFFF\r\n",
    # RGB, each level x 257, in version 1 and then in version 2, named.
    "aco": aco_of([(0, 0, 0x2020, 0x4A4A), (0, 0xFFFF, 0xBDBD, 0x9494), (0, 0xFFFF, 0xFFFF, 0xFFFF)],
                  ["Index 0", "Index 1", "Index 2"]),
    # One group of global RGB colours, each channel level / 255.
    "ase": ase_of(ase_group("out", [ase_colour(f"Index {i}", b"RGB ", [level / 255 for level in colour])
                                    for i, colour in enumerate(COLOURS)])),
}
NAMES = list(FIXTURE) + ["png"]

# Every colour palconv makes: eight levels in each of three fields.
ALL_LEVELS = b"".join(struct.pack("<H", r | g << 4 | b << 8)
                      for b in range(0, 16, 2) for g in range(0, 16, 2) for r in range(0, 16, 2))


def png_pixels(data):
    """The width, height and RGBA rows of an 8-bit RGBA PNG that is not
    interlaced, as palconv writes one."""
    check(data[:8] == b"\x89PNG\r\n\x1a\n", "a PNG signature")
    at, idat, header = 8, b"", None
    while at < len(data):
        length, kind = struct.unpack(">I4s", data[at:at + 8])
        body = data[at + 8:at + 8 + length]
        if kind == b"IHDR":
            header = struct.unpack(">IIBBBBB", body)
        elif kind == b"IDAT":
            idat += body
        at += 12 + length
    width, height, depth, colour_type, _, _, interlace = header
    check((depth, colour_type, interlace) == (8, 6, 0), f"8-bit RGBA, not interlaced: {header}")
    raw, stride, rows, previous = zlib.decompress(idat), 4 * width, [], bytearray(4 * width)
    for y in range(height):
        kind, line = raw[y * (stride + 1)], bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        for i in range(stride):
            left = line[i - 4] if i >= 4 else 0
            up, corner = previous[i], previous[i - 4] if i >= 4 else 0
            if kind == 1:
                line[i] = (line[i] + left) % 256
            elif kind == 2:
                line[i] = (line[i] + up) % 256
            elif kind == 3:
                line[i] = (line[i] + (left + up) // 2) % 256
            elif kind == 4:
                p = left + up - corner
                best = min((abs(p - left), 0, left), (abs(p - up), 1, up), (abs(p - corner), 2, corner))[2]
                line[i] = (line[i] + best) % 256
        rows.append(bytes(line))
        previous = line
    return width, height, rows


def swatches(data):
    """The colours of palconv's picture, cell by cell, up to the first
    transparent one; every cell is checked to be one colour."""
    width, height, rows = png_pixels(data)
    check(width == 256 and height % 16 == 0, f"16 swatches of 16 pixels a row: {width} x {height}")
    found = []
    for cell in range(height // 16 * 16):
        top, left = cell // 16 * 16, cell % 16 * 16
        lines = {rows[y][4 * left:4 * (left + 16)] for y in range(top, top + 16)}
        line = next(iter(lines))
        check(len(lines) == 1 and len({line[i:i + 4] for i in range(0, 64, 4)}) == 1, f"swatch {cell} is one colour")
        pixel = rows[top][4 * left:4 * left + 4]
        if pixel[3] == 0:
            break
        check(pixel[3] == 255, f"swatch {cell} is opaque")
        found.append(tuple(pixel[:3]))
    return found


def colours_of(words):
    return [tuple(entry_of(word & 0xFFF)) for (word,) in struct.iter_unpack("<H", words)]


def sibling(t, name):
    """The other program of the same build, run the same way."""
    mine = Path(t.program.path)
    path = mine.with_name(name + mine.suffix)
    if not path.exists():
        raise Skipped(f"{path.name} is not built beside {mine.name}")
    p = t.program
    return Program(PROGRAMS[name], str(path), p.emulator, p.windows, p.version, p.helpers, p.named_temporaries)


def run_other(t, name, args):
    status, stdout, stderr = sibling(t, name).run(args, t.dir)
    check_equal((status, stdout, stderr), (0, b"", b""), f"{name} {args}")


@case(only="palconv")
def writes_every_format(t):
    t.write("in.bin", WORDS)
    for name, expected in FIXTURE.items():
        for option in [[f"--format={name}"], ["--format", name], ["-f", name]]:
            out = f"out.{name}"
            t.expect(option + ["in.bin", out], 0, b"", ["in.bin", out])
            check_equal(t.read(out), expected, f"{name} written with {option}")
            (t.dir / out).unlink()
    t.expect(["-f", "png", "in.bin", "out.x"], 0, b"", ["in.bin", "out.x"])
    check_equal(swatches(t.read("out.x")), COLOURS, "the picture's swatches")


@case(only="palconv")
def the_extension_chooses_the_format(t):
    t.write("in.bin", WORDS)
    gimp = FIXTURE["gpl"].replace(b"Name: out", b"Name: My Colours")
    # .txt is Paint.NET's, read back by that name too.
    for output, expected in [("My Colours.GPL", gimp), ("out.Hex", FIXTURE["hex"]), ("out.pal", FIXTURE["raw"]),
                             ("out.act", FIXTURE["raw"]), ("out.txt", FIXTURE["paintnet"]),
                             ("out.TXT", FIXTURE["paintnet"]), ("out.gpl.bin", FIXTURE["raw"]),
                             ("out.ACO", FIXTURE["aco"]), ("out.ase", FIXTURE["ase"])]:
        t.expect(["in.bin", output], 0, b"", ["in.bin", output])
        check_equal(t.read(output), expected, f"palette named {output}")
        (t.dir / output).unlink()
    t.expect(["in.bin", "out.PNG"], 0, b"", ["in.bin", "out.PNG"])
    check_equal(swatches(t.read("out.PNG")), COLOURS, "swatches named .PNG")
    if not t.program.windows:
        # Standard output is raw, and a GIMP palette written there is named
        # "palette".
        check_equal(t.run("in.bin", "/dev/stdout")[1], FIXTURE["raw"], "raw into standard output")
        check_equal(t.run("-f", "gpl", "in.bin", "/dev/stdout")[1], FIXTURE["gpl"].replace(b": out", b": palette"),
                    "a GIMP palette into standard output")


@case(only="unpalconv")
def reads_every_format_told_or_forced(t):
    pictures = {"png": png_of_swatches(COLOURS)}
    for name, palette in {**FIXTURE, **pictures}.items():
        expected = WORDS_BACK + bytes(2 * 253) if name == "raw" else WORDS_BACK
        # Told by content under a name that says nothing; by .hex and .txt.
        told = {"hex": "in.hex", "paintnet": "in.TXT"}.get(name, "in.pal")
        for args in [[told], ["--format", name, "in.dat"], [f"--format={name}", "in.dat"]]:
            t.write(args[-1], palette)
            t.expect(args + ["out.bin"], 0, b"", [args[-1], "out.bin"])
            check_equal(t.read("out.bin"), expected, f"words from {name} as {args}")
            (t.dir / args[-1]).unlink()
            (t.dir / "out.bin").unlink()


def png_of_swatches(colours, cell=3):
    """An 8-bit RGBA picture of 16 columns of cells, as any encoder makes
    one, stored without filters, and the rest of the row transparent."""
    width, rows = 16 * cell, []
    for row in range(max(1, -(-len(colours) // 16))):
        line = b"".join(bytes(colours[i]) + b"\xFF" if i < len(colours) else bytes(4)
                        for i in range(16 * row, 16 * row + 16) for _ in range(cell))
        rows += [b"\x00" + line] * cell

    def chunk(kind, body):
        return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body))

    header = struct.pack(">IIBBBBB", width, len(rows), 8, 6, 0, 0, 0)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(b"".join(rows)))
            + chunk(b"IEND", b""))


@case(only="unpalconv")
def refuses_what_is_not_the_format(t):
    cases = [
        (["in.pal"], b"JASC-PAL\r\n0100\r\n16\r\n" + b"1 2 3\r\n" * 15,
         "line 19: the count says 16 but 15 entries follow"),
        (["in.pal"], b"GIMP Palette\n0 0 0\n0 256 0\n", "line 3: expected three numbers from 0 to 255"),
        (["in.hex"], b"ffffff\n#12345\n", "line 2: expected a colour as rrggbb"),
        (["in.txt"], b"; x\r\nFFFFFF\r\n", "line 2: expected a colour as aarrggbb"),
        (["-f", "riff", "in.pal"], b"RIFF\x04\x00\x00\x00PAL ", "it has no data chunk"),
        (["-f", "act", "in.pal"], bytes(700), "700 bytes is not an Adobe Color Table of 768 or 772 bytes"),
        # A header and an end, and nothing to decode between them.
        (["in.pal"], png_of_swatches(COLOURS)[:33] + png_of_swatches(COLOURS)[-12:],
         "it has no IDAT chunk"),
        (["-f", "png", "in.pal"], png_of_swatches(COLOURS)[:50], "its PNG chunks are cut short"),
        (["in.aco"], FIXTURE["aco"][:-2], "the name of its swatch 3 is cut short"),
        (["in.ase"], FIXTURE["ase"][:-10], "its colour entry 3 is cut short"),
    ]
    for args, palette, what in cases:
        t.write("in.pal" if args[-1] == "in.pal" else args[-1], palette)
        t.write("out.bin", b"old")
        message = f'"{args[-1]}" is not a palette: {what}'
        t.expect(args + ["out.bin"], 1, t.program.failure(message), [args[-1], "out.bin"])
        check_equal(t.read("out.bin"), b"old", f"output after {what}")
        (t.dir / args[-1]).unlink()


@case(only="unpalconv")
def refuses_a_riff_palette_that_its_sizes_do_not_fit(t):
    riff = FIXTURE["riff"]
    for palette, what in [
            (riff[:16] + b"\xFF\xFF\xFF\xFF" + riff[20:], "its data chunk is cut short"),
            (riff + b"LIST\x00\x00\x00\x00", "its RIFF size, 28, says the file holds 36 bytes, but it holds 44"),
            (riff[:4] + b"\x40\x00\x00\x00" + riff[8:],
             "its RIFF size, 64, says the file holds 72 bytes, but it holds 36")]:
        t.write("in.pal", palette)
        t.write("out.bin", b"old")
        t.expect(["in.pal", "out.bin"], 1, t.program.failure(f'"in.pal" is not a palette: {what}'),
                 ["in.pal", "out.bin"])
        check_equal((t.read("in.pal"), t.read("out.bin")), (palette, b"old"), f"the files after {what}")


# Damaged and hostile pictures, made by tests/convert/make_png_hostile.py,
# which says what each is, and what unpalconv says of each; all but the
# bomb and CgBI-first are swatches.png damaged.
HOSTILE = Path(__file__).resolve().parents[1] / "convert" / "png_hostile"
HOSTILE_PNGS = {
    "bomb.png": "its image data inflates to more than its 16 x 1 pixels need",
    "cgbi-first.png": "its first chunk is CgBI, not IHDR",
    "bad-ihdr-crc.png": "its IHDR chunk, at offset 8, does not match its CRC",
    "bad-idat-crc.png": "its IDAT chunk, at offset 33, does not match its CRC",
    "bad-zlib-checksum.png": "its image data does not match its zlib checksum",
    "index-past-plte.png": "its pixel in row 1, column 3 has palette index 5, past the 2 colours of its PLTE chunk",
}


@case(only="unpalconv")
def refuses_damaged_and_hostile_pictures_and_writes_nothing(t):
    t.write("swatches.png", (HOSTILE / "swatches.png").read_bytes())
    t.expect(["swatches.png", "out.bin"], 0, b"", ["swatches.png", "out.bin"])
    check_equal(t.read("out.bin"), bytes.fromhex("4208 AE00 E006"), "words from the sound picture")
    (t.dir / "swatches.png").unlink()
    for name, what in HOSTILE_PNGS.items():
        t.write(name, (HOSTILE / name).read_bytes())
        t.write("out.bin", b"old")
        for args in [[name], ["-f", "png", name]]:
            message = t.program.failure(f'"{name}" is not a palette: {what}')
            t.expect(args + ["out.bin"], 1, message, [name, "out.bin"])
            check_equal(t.read("out.bin"), b"old", f"output after {name}")
        (t.dir / name).unlink()


@case(posix_only=True, only="unpalconv")
def a_pipe_is_told_by_its_first_bytes_and_a_refusal_sends_nothing(t):
    for palette, expected, refusal in [
            (FIXTURE["jasc"], WORDS_BACK, None), (FIXTURE["riff"], WORDS_BACK, None),
            (FIXTURE["raw"], WORDS_BACK + bytes(2 * 253), None),
            (FIXTURE["jasc"].replace(b"\r\n3\r\n", b"\r\n4\r\n"), b"", "line 7: the count says 4 but 3 entries follow"),
            (FIXTURE["riff"][:-2], b"", "its data chunk is cut short"),
            (FIXTURE["riff"] + b"junk", b"", "its RIFF size, 28, says the file holds 36 bytes, but it holds 40"),
            (FIXTURE["aco"], WORDS_BACK, None), (FIXTURE["ase"], WORDS_BACK, None)]:
        process = t.program.start(["/dev/stdin", "/dev/stdout"], t.dir, stdin=subprocess.PIPE)
        stdout, stderr = finish(process, palette)
        message = t.program.failure(f'"/dev/stdin" is not a palette: {refusal}') if refusal else b""
        check_equal((process.returncode, stdout, stderr), (1 if refusal else 0, expected, message),
                    f"run through a pipe of {palette[:8]!r}")


@case(only="palconv")
def refuses_more_words_than_a_format_holds(t):
    t.write("in.bin", b"\x00\x00" * 257)
    t.write("out.act", b"old")
    message = '"in.bin" has more than 256 colour words: an Adobe Color Table holds 256 at most'
    t.expect(["-f", "act", "in.bin", "out.act"], 1, t.program.failure(message), ["in.bin", "out.act"])
    check_equal(t.read("out.act"), b"old", "the output after a refusal")


@case(only="palconv")
def every_level_comes_back_through_every_format(t):
    t.write("in.bin", ALL_LEVELS)
    for name in NAMES:
        parts = [ALL_LEVELS[:512], ALL_LEVELS[512:]] if name == "act" else [ALL_LEVELS]
        back = b""
        for part in parts:
            t.write("in.bin", part)
            t.expect(["-f", name, "in.bin", "out.x"], 0, b"", ["in.bin", "out.x"])
            run_other(t, "unpalconv", ["-f", name, "out.x", "back.bin"])
            back += t.read("back.bin")
            (t.dir / "back.bin").unlink()
        check_equal(back, ALL_LEVELS, f"every level through {name}")


@case()
def options_come_before_the_paths(t):
    t.write("-in", t.program.small)
    # From three arguments on, a usage error is named on a line of its own
    # before the usage text.
    def fault(message):
        return t.program.text(message) + t.program.usage()

    formats = "one of raw, act, jasc, gpl, riff, hex, paintnet, png, aco, ase"
    for args, status, stdout in [
            (["--help"], 0, t.program.help()), (["--version"], 0, t.program.text(f"{t.program.name} {t.program.version}")),
            (["-x", "-in", "out"], 2, fault('unknown option "-x"')),
            (["--format=bmp", "-in", "out"], 2, fault(f'no format "bmp": {formats}')),
            (["-f", "-in", "out"], 2, fault(f'no format "-in": {formats}')),
            (["-in", "out", "-f", "raw"], 2, fault('unknown option "-in"')),
            (["in", "out", "--format=gpl"], 2, fault('"--format=gpl" comes after a path: options go before the paths')),
            (["--help", "-in", "out"], 2, fault('"--help" goes alone, without paths or other options')),
            (["-f", "raw", "--format"], 2, fault(f'"--format" needs a format: {formats}')),
            # Fewer than three arguments get the usage text alone.
            (["--format"], 2, t.program.usage())]:
        t.expect(args, status, stdout, ["-in"])
    # "--" ends the options, so a path may begin with a dash after it.
    t.expect(["-f", "raw", "--", "-in", "out"], 0, b"", ["-in", "out"])
    check_equal(t.read("out"), t.program.expected(t.program.small), "the output of a run after --")


@case()
def help_names_every_option(t):
    # Each option the program takes, and no other, has a line of its own
    # after the usage text, which stays as scripts match it.
    takes = ["--format", "--offset", "--count"] + (["--into"] if t.program.name == "unpalconv" else [])
    status, stdout, stderr = t.run("--help")
    check_equal((status, stderr), (0, b""), "status and standard error of --help")
    usage = t.program.usage()
    check_equal(stdout[:len(usage)], usage, "the usage text that --help begins with")
    lines = stdout[len(usage):].decode().splitlines()
    named = [found.group(1) if (found := re.match(r" *(?:-f, )?(--[a-z]+)=", line)) else line for line in lines]
    check_equal(sorted(named), sorted(takes), "the options --help names, one a line")
    check_equal(stdout, t.program.help(), "all --help prints")


# Real readers and writers. AnyPalette.js, from npm, reads and writes the
# JASC, GIMP, RIFF, Paint.NET, Adobe Color Table, Adobe Color Swatch and
# Adobe Swatch Exchange formats; Pillow, from
# Debian, reads GIMP palettes and reads and writes PNG; ImageMagick reads
# and writes PNG in every variant, raw RGB triples, and the hex notation;
# GIMP writes PNG with all the metadata it keeps.

ANYPALETTE_FORMATS = {"jasc": ("PAINT_SHOP_PRO_PALETTE", "pal"), "gpl": ("GIMP_PALETTE", "gpl"),
                      "riff": ("RIFF_PALETTE", "pal"), "paintnet": ("PAINTDOTNET_PALETTE", "txt"),
                      "act": ("ADOBE_COLOR_TABLE_PALETTE", "act"), "aco": ("ADOBE_COLOR_SWATCH_PALETTE", "aco"),
                      "ase": ("ADOBE_SWATCH_EXCHANGE_PALETTE", "ase")}

ANYPALETTE_SCRIPT = r"""
const AnyPalette = require("anypalette");
const fs = require("fs");
const [mode, format, file, colours] = process.argv.slice(1);
if (mode === "write") {
  const palette = new AnyPalette.Palette();
  for (const [r, g, b] of JSON.parse(colours)) palette.add({red: r / 255, green: g / 255, blue: b / 255});
  const made = AnyPalette.writePalette(palette, AnyPalette.formats[format]);
  fs.writeFileSync(file, typeof made === "string" ? made : Buffer.from(made));
} else {
  AnyPalette.loadPalette({data: fs.readFileSync(file), fileName: file}, (error, palette, used) => {
    if (error) { console.error(String(error)); process.exit(1); }
    const level = (v) => Math.round(v * 255);
    console.log(JSON.stringify({format: used.name,
      colours: palette.map((c) => [level(c.red), level(c.green), level(c.blue)])}));
  });
}
"""

# Colours no level is: each goes to the nearest level's even code.
EDITED = [(0, 0, 0), (255, 0, 0), (100, 200, 7), (12, 34, 56), (90, 91, 222), (255, 255, 255), (148, 189, 106)]


def anypalette(t, *args):
    node = shutil.which("node") or shutil.which("nodejs")
    if not node:
        raise Skipped("needs node and the npm package anypalette")
    environment = dict(os.environ)
    npm = shutil.which("npm")
    if npm:
        # npm keeps a log and a cache in the home directory, which a run of
        # the suite leaves alone.
        with tempfile.TemporaryDirectory(prefix="palconv-npm-") as cache:
            quiet = dict(os.environ, npm_config_cache=cache, npm_config_logs_max="0",
                         npm_config_update_notifier="false")
            root = subprocess.run([npm, "root", "-g"], capture_output=True, text=True, env=quiet,
                                  timeout=TIMEOUT).stdout.strip()
        environment["NODE_PATH"] = os.pathsep.join(filter(None, [environment.get("NODE_PATH"), root]))
    probe = subprocess.run([node, "-e", "require('anypalette')"], env=environment, capture_output=True,
                           timeout=TIMEOUT)
    if probe.returncode != 0:
        raise Skipped("needs the npm package anypalette (npm install -g anypalette)")
    result = subprocess.run([node, "-e", ANYPALETTE_SCRIPT, "--", *args], cwd=t.dir, env=environment,
                            capture_output=True, text=True, timeout=TIMEOUT)
    check_equal(result.returncode, 0, f"anypalette {args}: {result.stderr}")
    return result.stdout


def entries_of(colours):
    return b"".join(bytes(c) for c in colours)


@case(only="palconv")
def anypalette_reads_palconvs_palettes(t):
    t.write("in.bin", ALL_LEVELS[:2 * 200])
    colours = colours_of(ALL_LEVELS[:2 * 200])
    for name, (format_id, extension) in ANYPALETTE_FORMATS.items():
        out = f"colours.{extension}"
        t.expect(["-f", name, "in.bin", out], 0, b"", ["in.bin", out])
        loaded = json.loads(anypalette(t, "read", "", out))
        found = [tuple(c) for c in loaded["colours"]]
        # The Adobe Color Table reader takes all 256 entries, not the count.
        if name == "act":
            check_equal(found[200:], [(0, 0, 0)] * 56, "the table's padding")
            found = found[:200]
        check_equal(found, colours, f"colours anypalette read from {name} ({loaded['format']})")
        (t.dir / out).unlink()


@case(only="unpalconv")
def anypalette_writes_palettes_unpalconv_reads(t):
    for name, (format_id, extension) in ANYPALETTE_FORMATS.items():
        palette = f"edited.{extension}"
        anypalette(t, "write", format_id, palette, json.dumps(EDITED))
        # Its Adobe Color Table is 768 bytes, which is raw's way too.
        args = ["-f", name] if name in ("act", "paintnet") else []
        t.expect(args + [palette, "words.bin"], 0, b"", [palette, "words.bin"])
        padding = bytes(3 * (256 - len(EDITED))) if name == "act" else b""
        check_equal(t.read("words.bin"), words_of(entries_of(EDITED) + padding), f"words from anypalette's {name}")
        (t.dir / palette).unlink()
        (t.dir / "words.bin").unlink()


def pillow(t, script, *args):
    """Runs `script` in a Python that has Pillow: this one, or Debian's."""
    for python in dict.fromkeys([sys.executable, "/usr/bin/python3", shutil.which("python3")]):
        if python and subprocess.run([python, "-c", "import PIL"], capture_output=True,
                                     timeout=TIMEOUT).returncode == 0:
            result = subprocess.run([python, "-c", script, *args], cwd=t.dir, capture_output=True, text=True,
                                    timeout=TIMEOUT)
            check_equal(result.returncode, 0, f"Pillow: {result.stderr}")
            return result.stdout
    raise Skipped("needs Pillow (python3-pil)")


PILLOW_READ = r"""
import json, sys
from PIL import Image
from PIL.GimpPaletteFile import GimpPaletteFile
name = sys.argv[1]
if name.endswith(".gpl"):
    with open(name, "rb") as f:
        data, mode = GimpPaletteFile(f).getpalette()
    print(json.dumps([list(data[i:i + 3]) for i in range(0, len(data), 3)]))
else:
    image = Image.open(name).convert("RGBA")
    colours = []
    for cell in range(image.height // 16 * 16):
        pixel = image.getpixel((cell % 16 * 16 + 8, cell // 16 * 16 + 8))
        if pixel[3] == 0:
            break
        colours.append(list(pixel[:3]))
    print(json.dumps(colours))
"""

PILLOW_WRITE = r"""
import json, sys
from PIL import Image
mode, name, colours = sys.argv[1], sys.argv[2], [tuple(c) for c in json.loads(sys.argv[3])]
cell = 5
size = (16 * cell, cell * ((len(colours) + 15) // 16))
def paint(image, value_of):
    for i, colour in enumerate(colours):
        left, top = i % 16 * cell, i // 16 * cell
        image.paste(value_of(i, colour), (left, top, left + cell, top + cell))
    return image
if mode == "P":
    # Index 0 is transparent: the cells after the palette.
    image = Image.new("P", size, 0)
    image.putpalette([0, 0, 0] + [v for colour in colours for v in colour])
    paint(image, lambda i, colour: i + 1).save(name, transparency=0)
elif mode == "I;16":
    paint(Image.new("I", size, 0), lambda i, colour: colour[0] * 257).convert("I;16").save(name)
elif mode == "L":
    paint(Image.new("L", size, 0), lambda i, colour: colour[0]).save(name)
else:
    paint(Image.new("RGBA", size, (0, 0, 0, 0)), lambda i, colour: colour + (255,)).convert(mode).save(name)
"""


@case(only="palconv")
def pillow_reads_palconvs_pictures_and_gimp_palettes(t):
    t.write("in.bin", ALL_LEVELS[:2 * 200])
    colours = colours_of(ALL_LEVELS[:2 * 200])
    for out in ["colours.png", "colours.gpl"]:
        t.expect(["in.bin", out], 0, b"", ["in.bin", out])
        found = [tuple(c) for c in json.loads(pillow(t, PILLOW_READ, out))]
        if out.endswith(".gpl"):
            # Pillow's reader counts the header's Name:, Columns: and #
            # lines as entries it skips, and stops at 256 lines.
            found = found[3:3 + len(colours)]
        check_equal(found, colours, f"Pillow's {out}")
        (t.dir / out).unlink()


@case(only="unpalconv")
def pillow_writes_pictures_unpalconv_reads(t):
    grey = [(v, v, v) for v in (0, 30, 77, 106, 150, 188, 224, 255)]
    for mode, colours in [("RGBA", EDITED), ("RGB", EDITED), ("P", EDITED), ("L", grey), ("I;16", grey)]:
        pillow(t, PILLOW_WRITE, mode, "edited.png", json.dumps(colours))
        t.expect(["edited.png", "words.bin"], 0, b"", ["edited.png", "words.bin"])
        # Without transparency, the empty cells of the last row are black.
        rows = -(-len(colours) // 16) * 16
        opaque = mode in ("RGB", "L", "I;16")
        entries = entries_of(colours) + (bytes(3 * (rows - len(colours))) if opaque else b"")
        check_equal(t.read("words.bin"), words_of(entries), f"words from Pillow's {mode} picture")


def magick(t, *args):
    convert = shutil.which("magick") or shutil.which("convert")
    if not convert or b"ImageMagick" not in subprocess.run([convert, "-version"], capture_output=True,
                                                           timeout=TIMEOUT).stdout:
        raise Skipped("needs ImageMagick (imagemagick)")
    result = subprocess.run([convert, *args], cwd=t.dir, capture_output=True, timeout=TIMEOUT)
    check_equal(result.returncode, 0, f"convert {args}: {result.stderr}")
    return result.stdout


@case(only="palconv")
def imagemagick_reads_palconvs_pictures_raw_palettes_and_hex(t):
    t.write("in.bin", ALL_LEVELS[:2 * 40])
    colours = colours_of(ALL_LEVELS[:2 * 40])
    t.expect(["in.bin", "colours.png"], 0, b"", ["in.bin", "colours.png"])
    # One pixel of each swatch, as RGBA bytes.
    pixels = magick(t, "colours.png", "-sample", "16x3!", "-depth", "8", "rgba:-")
    check_equal([tuple(pixels[i:i + 3]) for i in range(0, 4 * len(colours), 4)], colours, "ImageMagick's swatches")
    check_equal(set(pixels[4 * len(colours) + 3::4]), {0}, "the transparent rest of the last row")
    t.expect(["in.bin", "colours.pal"], 0, b"", ["in.bin", "colours.pal", "colours.png"])
    raw = magick(t, "-size", "256x1", "-depth", "8", "rgb:colours.pal", "rgb:-")
    check_equal(raw, entries_of(colours) + bytes(3 * (256 - len(colours))), "ImageMagick's raw palette")
    t.expect(["in.bin", "colours.hex"], 0, b"", ["in.bin", "colours.hex", "colours.pal", "colours.png"])
    for line, colour in zip(t.read("colours.hex").decode().splitlines(), colours):
        check_equal(magick(t, f"xc:#{line}", "-depth", "8", "rgb:-"), bytes(colour), f"ImageMagick's #{line}")


@case(only="unpalconv")
def imagemagick_writes_every_png_variant_unpalconv_reads(t):
    # A picture of 16 x 16-pixel swatches made by ImageMagick itself.
    colours = EDITED + [(255, 255, 0)] * 9
    swatches = ["-size", "16x16"] + [f"xc:rgb{c}" for c in colours] + ["+append"]
    for variant in [["-depth", "16", "PNG48:edited.png"], ["-interlace", "PNG", "PNG24:edited.png"],
                    ["PNG8:edited.png"], ["-colorspace", "Gray", "-depth", "16", "edited.png"]]:
        magick(t, *swatches, *variant)
        t.expect(["edited.png", "words.bin"], 0, b"", ["edited.png", "words.bin"])
        expected = colours
        if "Gray" in variant:
            grey = magick(t, "edited.png", "-sample", "16x1!", "-depth", "8", "gray:-")
            expected = [(v, v, v) for v in grey]
        check_equal(t.read("words.bin"), words_of(entries_of(expected)), f"words from ImageMagick's {variant}")
    # A raw palette ImageMagick writes, and hex notations it prints.
    magick(t, *swatches, "-sample", "16x1!", "-depth", "8", "rgb:edited.pal")
    t.expect(["edited.pal", "words.bin"], 0, b"", ["edited.pal", "edited.png", "words.bin"])
    check_equal(t.read("words.bin"), words_of(entries_of(colours)), "words from ImageMagick's raw palette")
    lines = [magick(t, f"xc:rgb{c}", "-depth", "8", "-format", "%[hex:u.p{0,0}]", "info:").decode().strip()
             for c in colours]
    t.write("edited.hex", "".join(f"#{line}\n" for line in lines).encode())
    t.expect(["edited.hex", "words.bin"], 0, b"", ["edited.hex", "edited.pal", "edited.png", "words.bin"])
    check_equal(t.read("words.bin"), words_of(entries_of(colours)), f"words from ImageMagick's hex {lines}")


# GIMP's exports of one picture: RGBA at 8 and 16 bits and indexed, each
# also interlaced, with every chunk of metadata GIMP writes (zTXt, iCCP,
# iTXt, gAMA, bKGD, pHYs, tIME).
GIMP_EXPORTS = r"""
(begin
  (define (export image name interlace)
    (file-png-save2 RUN-NONINTERACTIVE image (car (gimp-image-get-active-drawable image)) name name
                    interlace 9 1 1 1 1 1 1 1))
  (define (variants path)
    (let* ((image (car (file-png-load RUN-NONINTERACTIVE path path))))
      (export image (string-append path ".rgba.png") 0)
      (export image (string-append path ".rgba-interlaced.png") 1)
      (gimp-image-convert-precision image PRECISION-U16-GAMMA)
      (export image (string-append path ".rgba16.png") 0)
      (export image (string-append path ".rgba16-interlaced.png") 1))
    (let* ((image (car (file-png-load RUN-NONINTERACTIVE path path))))
      (gimp-image-convert-indexed image CONVERT-DITHER-NONE CONVERT-PALETTE-GENERATE 256 FALSE FALSE "")
      (export image (string-append path ".indexed.png") 0)
      (export image (string-append path ".indexed-interlaced.png") 1)))
  (variants "{path}"))
"""


@case(only="unpalconv")
def gimp_writes_png_variants_unpalconv_reads(t):
    gimp = shutil.which("gimp-console")
    if not gimp:
        raise Skipped("needs GIMP (gimp)")
    colours = EDITED + [(255, 255, 0)] * 9
    # GIMP keeps its settings and caches in a directory of its own, never
    # the home directory.
    with tempfile.TemporaryDirectory(prefix="palconv-gimp-") as scratch:
        home = Path(scratch)
        base = home / "swatches.png"
        base.write_bytes(png_of_swatches(colours, cell=4))
        environment = dict(os.environ, HOME=scratch, GIMP2_DIRECTORY=str(home / "gimp"),
                           XDG_CONFIG_HOME=scratch, XDG_CACHE_HOME=scratch, XDG_DATA_HOME=scratch)
        script = GIMP_EXPORTS.replace("{path}", str(base))
        result = subprocess.run([gimp, "-i", "-d", "-f", "-b", script, "-b", "(gimp-quit 0)"], env=environment,
                                capture_output=True, timeout=TIMEOUT)
        check_equal(result.returncode, 0, f"GIMP: {result.stderr[-2000:]}")
        for variant in ["rgba", "rgba-interlaced", "rgba16", "rgba16-interlaced", "indexed", "indexed-interlaced"]:
            t.write("edited.png", (home / f"swatches.png.{variant}.png").read_bytes())
            t.expect(["edited.png", "words.bin"], 0, b"", ["edited.png", "words.bin"])
            check_equal(t.read("words.bin"), words_of(entries_of(colours)), f"words from GIMP's {variant} picture")
