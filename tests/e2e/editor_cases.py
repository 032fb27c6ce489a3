"""The README's walk-through with a real editor: words taken out of a 64 KiB
file as a picture and as a GIMP palette, one swatch recoloured in GIMP 2.10
in batch mode, and the words patched back, which changes only that word's
edited fields, as cmp -l shows. Skips where GIMP is not installed."""

import random
import shutil
import struct
import subprocess
import tempfile
from pathlib import Path

from e2e_harness import Skipped, case, check, check_equal
from format_cases import sibling
from patch_cases import check_bytes, merged, word_of

# GIMP starts slowly, the first time in a new profile most of all.
GIMP_TIMEOUT = 240

# Word 5 of the 64 at byte 4,096 is 0xB375: red code 5 (level 4A), green 7
# (6A), blue 3 (20), top bits B. The swatch is recoloured to (FF, 6A, 00):
# red and blue change, green keeps its level and so its odd code.
OFFSET, WORD_5, RECOLOURED = 4096, 0xB375, (0xFF, 0x6A, 0x00)

# GIMP's own calls: for the picture, a 16 x 16 selection over swatch 5
# filled with the foreground colour and exported over the file; for the
# palette, the entry set in GIMP's palette editor's data, which GIMP writes
# back to its palettes folder as it quits.
PAINT_SWATCH = """
(let* ((image (car (gimp-file-load RUN-NONINTERACTIVE "colours.png" "colours.png")))
       (layer (car (gimp-image-get-active-layer image))))
  (gimp-image-select-rectangle image CHANNEL-OP-REPLACE 80 0 16 16)
  (gimp-context-set-foreground '({0} {1} {2}))
  (gimp-drawable-edit-fill layer FILL-FOREGROUND)
  (gimp-file-save RUN-NONINTERACTIVE image layer "colours.png" "colours.png"))
"""
SET_ENTRY = '(gimp-palette-entry-set-color "colours" 5 \'({0} {1} {2}))'


def gimp_2_10():
    for name in ["gimp-console-2.10", "gimp-console", "gimp"]:
        program = shutil.which(name)
        if program:
            # Even asked its version, GIMP makes folders in the home
            # directory it is given: a throwaway one, never the caller's.
            with tempfile.TemporaryDirectory(prefix="palconv-gimp-") as home:
                version = subprocess.run([program, "--version"], capture_output=True, text=True,
                                         timeout=GIMP_TIMEOUT, env={"PATH": "/usr/bin:/bin", "HOME": home})
            if "version 2.10" in version.stdout:
                return program
    raise Skipped("needs GIMP 2.10 (Debian's gimp), whose Script-Fu calls the case makes")


def edit_in_gimp(t, profile, name, command):
    """Runs one Script-Fu command in GIMP without its interface, in
    `profile`, a fresh GIMP folder, on the file `name`; GIMP quits after it
    whatever it did. A palette is edited where GIMP keeps palettes, its
    profile's palettes folder, and taken back from there."""
    for folder in ["palettes", "gradients", "brushes", "patterns"]:
        (profile / folder).mkdir(parents=True)
    kept = profile / "palettes" / name
    if name.endswith(".gpl"):
        shutil.copy(t.dir / name, kept)
    environment = {"PATH": "/usr/bin:/bin", "HOME": str(profile), "GIMP2_DIRECTORY": str(profile),
                   "XDG_CACHE_HOME": str(profile / "cache"), "XDG_CONFIG_HOME": str(profile / "config"),
                   "LANG": "C.UTF-8"}
    result = subprocess.run([gimp_2_10(), "-i", "-n", "-f", "-b", command, "-b", "(gimp-quit 0)"], cwd=t.dir,
                            env=environment, stdin=subprocess.DEVNULL, capture_output=True, text=True,
                            timeout=GIMP_TIMEOUT)
    said = result.stdout + result.stderr
    check("batch command executed successfully" in said and "execution error" not in said,
          f"GIMP ran {command!r}: status {result.returncode}, {said!r}")
    if name.endswith(".gpl"):
        shutil.copy(kept, t.dir / name)


def cmp_l(t, original, edited):
    """cmp -l's lines as (byte position from 1, old value, new value); it
    prints the values in octal."""
    result = subprocess.run(["cmp", "-l", original, edited], cwd=t.dir, capture_output=True, text=True,
                            timeout=GIMP_TIMEOUT)
    check_equal((result.returncode, result.stderr), (1, ""), "cmp -l's status and standard error")
    lines = [line.split() for line in result.stdout.splitlines()]
    check(all(len(fields) == 3 for fields in lines), f"cmp -l's lines of three numbers: {result.stdout!r}")
    return [(int(at), int(old, 8), int(new, 8)) for at, old, new in lines]


@case(only="unpalconv")
def a_swatch_recoloured_in_gimp_changes_only_its_word(t):
    gimp_2_10()
    palconv = sibling(t, "palconv")
    rom = bytearray(random.Random(60).randbytes(65_536))
    rom[OFFSET + 10:OFFSET + 12] = struct.pack("<H", WORD_5)
    t.write("game.rom", bytes(rom))
    back = merged(WORD_5, word_of(RECOLOURED))
    check_equal(hex(back), "0xb07e", "word 5 as the level table gives it back")
    expected = [(OFFSET + 11, WORD_5 & 0xFF, back & 0xFF), (OFFSET + 12, WORD_5 >> 8, back >> 8)]
    with tempfile.TemporaryDirectory(prefix="palconv-gimp-") as folder:
        for picture, edit in [("colours.png", PAINT_SWATCH), ("colours.gpl", SET_ENTRY)]:
            status = palconv.run([f"--offset={OFFSET}", "--count=64", "game.rom", picture], t.dir)
            check_equal(status, (0, b"", b""), f"palconv taking out {picture}")
            edit_in_gimp(t, Path(folder) / picture, picture, edit.format(*RECOLOURED))
            t.expect(["--into=game.rom", f"--offset={OFFSET}", picture, "edited.rom"], 0, b"",
                     ["edited.rom", "game.rom", picture])
            check_equal(cmp_l(t, "game.rom", "edited.rom"), expected, f"cmp -l after recolouring {picture} in GIMP")
            check_bytes(t.read("game.rom"), bytes(rom), f"the original after {picture}")
            (t.dir / "edited.rom").unlink()
            (t.dir / picture).unlink()
