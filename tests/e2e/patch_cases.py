"""Words at an offset and the patch back: palconv's --offset and --count,
unpalconv's --into, their usage errors, and what a patch may change in the
file it goes into. The byte model here is worked out from the level table,
field by field, apart from the programs."""

import os
import shutil
import struct
import subprocess

from e2e_harness import (CODES, LEVELS, TIMEOUT, Failure, Skipped, case, check_equal, finish, palette_of,
                         random_bytes)
from format_cases import png_of_swatches, run_other
from output_path import temporary_files

NUMBER_FORMS = "decimal, or hexadecimal after 0x"
FORMATS = "one of raw, act, jasc, gpl, riff, hex, paintnet, png, aco, ase"


def word_at(data, offset):
    return data[offset] | data[offset + 1] << 8


def word_of(colour):
    """The word unpalconv makes of an entry: each level's nearest even code."""
    red, green, blue = colour
    return CODES[red] | CODES[green] << 4 | CODES[blue] << 8


def merged(original, edited):
    """The word that goes back over `original` for the word `edited`: a field
    whose level is unchanged keeps its code, and bits 12-15 are kept."""
    word = original & 0xF000
    for shift in (0, 4, 8):
        old, new = original >> shift & 15, edited >> shift & 15
        word |= (old if LEVELS[old] == LEVELS[new] else new) << shift
    return word


def patched(data, offset, colours):
    """`data` with the words for `colours` patched in from byte `offset`."""
    out = bytearray(data)
    for index, colour in enumerate(colours):
        at = offset + 2 * index
        out[at:at + 2] = struct.pack("<H", merged(word_at(data, at), word_of(colour)))
    return bytes(out)


def colours_at(data, offset, count):
    """The entries palconv makes of `count` words from byte `offset`."""
    entries = palette_of(data[offset:offset + 2 * count])
    return [tuple(entries[3 * i:3 * i + 3]) for i in range(count)]


def hex_palette(colours):
    return "".join(f"{r:02x}{g:02x}{b:02x}\n" for r, g, b in colours).encode()


def check_bytes(actual, expected, what):
    """check_equal for a file's bytes, told by the first byte that differs
    rather than by the whole of both."""
    if actual != expected:
        at = next((i for i, (a, e) in enumerate(zip(actual, expected)) if a != e), min(len(actual), len(expected)))
        raise Failure(f"{what}: {len(actual)} bytes for {len(expected)}, first differing at byte {at}:"
                      f" {actual[at:at + 8].hex(' ')} for {expected[at:at + 8].hex(' ')}")


def left_alone(t, files, what):
    """Checks that the named files hold what they held and nothing was left
    beside them: `files` maps each name to its bytes."""
    check_equal(t.listing(), sorted(files), f"files after {what}")
    check_equal(temporary_files(t), [], f"temporary files after {what}")
    for name, data in files.items():
        check_bytes(t.read(name), data, f"{name} after {what}")


def expect_refused(t, args, message, files, what=None):
    """Runs `args` over the files of `files` (name: bytes), refused with
    `message`, each file left as it was; `what` names the run in a failure."""
    for name, data in files.items():
        t.write(name, data)
    t.expect(args, 1, t.program.failure(message), list(files))
    left_alone(t, files, what or f"{args}")


# A file of odd length, so that a range may end in a lone byte.
SAMPLE = random_bytes(10_001, 41)


@case(only="palconv")
def takes_words_at_an_offset(t):
    # Each range's expected palette is the raw palette of that slice, as a
    # file cut out with dd would give it.
    t.write("game.rom", SAMPLE)
    for options, start, end in [
            (["--offset=4096", "--count=64"], 4096, 4224),
            (["--offset", "4096", "--count", "64"], 4096, 4224),
            (["--offset=0x1000", "--count=0X40"], 4096, 4224),
            (["--offset=4097", "--count=64"], 4097, 4225),              # an odd offset
            (["--offset=010", "--count=010"], 10, 30),                  # leading zeros are decimal
            (["--offset=0", "--count=5000"], 0, 10_000),               # all but the lone last byte
            (["--offset=9001"], 9001, 10_001),                          # to the end, 500 words
            (["--offset=9000"], 9000, 10_001),                          # to the end and its lone byte
            (["--offset=10000"], 10_000, 10_001),                       # the lone byte alone
            (["--offset=0xFFF", "--count=1"], 4095, 4097)]:
        t.write("out.pal", b"old")
        t.expect(options + ["game.rom", "out.pal"], 0, b"", ["game.rom", "out.pal"])
        check_equal(t.read("out.pal"), palette_of(SAMPLE[start:end]), f"palette of {options}")
    t.expect(["--offset=4096", "--count=64", "game.rom", "out.gpl"], 0, b"", ["game.rom", "out.gpl", "out.pal"])
    check_equal(t.read("out.gpl").count(b"\tIndex "), 64, "entries of a GIMP palette of 64 words")


def past_the_end():
    """(file length, options, what follows the quoted name), each worked out
    as offset + 2 x count against the length."""
    return [(4_100, ["--offset=4096", "--count=64"], "holds 4,100 bytes; 64 words from byte 4,096 need 4,224"),
            (4_100, ["--offset=4100"], "holds 4,100 bytes; byte 4,100 is past its end"),
            (4_100, ["--offset=4099", "--count=1"], "holds 4,100 bytes; 1 word from byte 4,099 needs 4,101"),
            (4_100, ["--offset=5000", "--count=2"], "holds 4,100 bytes; 2 words from byte 5,000 need 5,004"),
            (1, ["--offset=0", "--count=1"], "holds 1 byte; 1 word from byte 0 needs 2"),
            (0, ["--offset=0"], "holds 0 bytes; byte 0 is past its end")]


@case(only="palconv")
def refuses_words_past_the_input_s_end(t):
    for length, options, what in past_the_end():
        data = SAMPLE[:length]
        t.write("game.rom", data)
        t.write("out.pal", b"old")
        t.expect(options + ["game.rom", "out.pal"], 1, t.program.failure(f'"game.rom" {what}'),
                 ["game.rom", "out.pal"])
        left_alone(t, {"game.rom": data, "out.pal": b"old"}, f"{options} on {length} bytes")


@case(posix_only=True, only="palconv")
def refuses_words_past_the_end_of_a_pipe(t):
    # A pipe's length is known only at its end: the output is still left as
    # it was, and a stream output gets nothing of words shorter than a block.
    for length, options, what in past_the_end():
        t.write("out.pal", b"old")
        for output in ["out.pal", "/dev/stdout"]:
            process = t.program.start(options + ["/dev/stdin", output], t.dir, stdin=subprocess.PIPE)
            stdout, stderr = finish(process, SAMPLE[:length])
            message = t.program.failure(f'"/dev/stdin" {what}')
            to_stream = output == "/dev/stdout"
            check_equal((process.returncode, stdout, stderr), (1, b"" if to_stream else message,
                                                               message if to_stream else b""),
                        f"run of {options} on a pipe of {length} bytes into {output}")
            left_alone(t, {"out.pal": b"old"}, f"{options} on a pipe of {length} bytes")


def usage_errors(program):
    """(arguments, the message before the usage text): three arguments or
    more, each with its fault; the same for both programs but where noted."""
    errors = [
        (["--offset=abc", "a", "b"], f'no number "abc" for --offset: {NUMBER_FORMS}'),
        (["--offset=0x", "a", "b"], f'no number "0x" for --offset: {NUMBER_FORMS}'),
        (["--offset=-1", "a", "b"], f'no number "-1" for --offset: {NUMBER_FORMS}'),
        (["--count=4k", "a", "b"], f'no number "4k" for --count: {NUMBER_FORMS}'),
        (["--count=0", "--offset=1", "a", "b"], '--count "0" asks for no words: it takes 1 or more'),
        # 2^63, no file's byte; 2^62 words, whose end is past 2^63.
        (["--offset=9223372036854775808", "a", "b"], '--offset "9223372036854775808" is past the end of any file'),
        (["--count=0x4000000000000000", "a", "b"], '--count "0x4000000000000000" is more words than any file holds'),
        (["-f", "raw", "--offset"], '"--offset" needs a number: ' + NUMBER_FORMS),
        (["--offset", "a", "b"], f'no number "a" for --offset: {NUMBER_FORMS}'),
        (["a", "b", "--offset=4"], '"--offset=4" comes after a path: options go before the paths'),
    ]
    if program == "palconv":
        return errors + [
            (["--count=4", "a", "b"], "--count needs --offset, the byte the words start at"),
            (["--into=x", "a", "b"], 'unknown option "--into=x"'),
        ]
    return errors + [
        (["--offset=4", "a", "b"], "--offset needs --into, the file to patch the words into"),
        (["--count=4", "a", "b"], "--count needs --into, the file to patch the words into"),
        (["--into=", "a", "b"], '"--into=" needs a file to patch the words into'),
        (["-f", "raw", "--into"], '"--into" needs a file to patch the words into'),
        (["--into=x", "a", "b", "c"], "expected two paths, found 3"),
    ]


@case()
def the_range_options_name_their_faults(t):
    t.write("a", t.program.small)
    for args, message in usage_errors(t.program.name):
        t.expect(args, 2, t.program.text(message) + t.program.usage(), ["a"])
    # Exactly two arguments are the two paths, even where they look like
    # options.
    t.expect(["--offset=4", "b"], 1, t.program.failure('Can\'t open "--offset=4"'), ["a"])


@case(only="unpalconv")
def patches_into_a_copy_and_in_place(t):
    # Entry 5 is painted pure red; every other entry is as palconv made it.
    rom = random_bytes(65_536, 42)
    colours = colours_at(rom, 4096, 64)
    colours[5] = (255, 0, 0)
    t.write("edited.hex", hex_palette(colours))
    for options, output in [(["--into=game.rom", "--offset=4096"], "copy.rom"),
                            (["--into=game.rom", "--offset=0x1000", "--count=64"], "copy.rom"),
                            (["--into", "game.rom", "--offset", "4096"], "game.rom")]:
        t.write("game.rom", rom)
        files = {"edited.hex": hex_palette(colours), "game.rom": rom}
        t.expect(options + ["edited.hex", output], 0, b"", sorted(set(files) | {output}))
        check_bytes(t.read(output), patched(rom, 4096, colours), f"{output} patched with {options}")
        if output != "game.rom":
            check_bytes(t.read("game.rom"), rom, f"the original after {options}")
            (t.dir / output).unlink()
    # At an odd offset, and a raw palette's first K entries with --count.
    t.write("game.rom", rom)
    raw = b"".join(bytes(c) for c in colours_at(rom, 4097, 300))
    t.write("edited.pal", raw)
    t.expect(["--into=game.rom", "--offset=4097", "--count=300", "edited.pal", "copy.rom"], 0, b"",
             ["copy.rom", "edited.hex", "edited.pal", "game.rom"])
    check_bytes(t.read("copy.rom"), rom, "300 unedited entries of a raw palette at an odd offset")
    # A raw palette padded to 256 entries, entry 5 painted: its first 64.
    padded = bytearray(palette_of(rom[4097:4225]))
    padded[15:18] = b"\xFF\x00\x00"
    t.write("edited.pal", bytes(padded))
    t.expect(["--into=game.rom", "--offset=4097", "--count=64", "edited.pal", "copy.rom"], 0, b"",
             ["copy.rom", "edited.hex", "edited.pal", "game.rom"])
    painted = colours_at(rom, 4097, 64)
    painted[5] = (255, 0, 0)
    check_bytes(t.read("copy.rom"), patched(rom, 4097, painted), "the first 64 entries of a padded raw palette")


def access_list(t, name):
    if not shutil.which("getfacl"):
        return None
    return subprocess.run(["getfacl", "--omit-header", "--numeric", name], cwd=t.dir, capture_output=True,
                          text=True, check=True, timeout=TIMEOUT).stdout


@case(posix_only=True, only="unpalconv")
def a_file_patched_in_place_keeps_its_metadata(t):
    # It is replaced as every output is: a new file takes the old one's
    # permission bits, access list and attributes, whatever the umask, and
    # a hard link to the old file keeps the old bytes.
    rom = random_bytes(20_000, 43)
    colours = colours_at(rom, 1000, 16)
    colours[0] = (0, 255, 0)
    t.write("edited.hex", hex_palette(colours))
    t.write("game.rom", rom)
    (t.dir / "game.rom").chmod(0o640)
    if shutil.which("setfacl"):
        subprocess.run(["setfacl", "-m", "u:1:r", "game.rom"], cwd=t.dir, check=True, timeout=TIMEOUT)
    try:
        os.setxattr(t.dir / "game.rom", "user.origin", b"level 3 tiles")
    except OSError:
        raise Skipped("the file system here keeps no user attributes")
    os.link(t.dir / "game.rom", t.dir / "backup.rom")
    acl, mode = access_list(t, "game.rom"), (t.dir / "game.rom").stat().st_mode & 0o777
    t.expect(["--into=game.rom", "--offset=1000", "edited.hex", "game.rom"], 0, b"",
             ["backup.rom", "edited.hex", "game.rom"], preexec_fn=lambda: os.umask(0o077))
    check_bytes(t.read("game.rom"), patched(rom, 1000, colours), "the file patched in place")
    check_bytes(t.read("backup.rom"), rom, "a hard link to the old file")
    check_equal(oct((t.dir / "game.rom").stat().st_mode & 0o777), oct(mode), "permission bits")
    check_equal(access_list(t, "game.rom"), acl, "access list")
    check_equal(os.getxattr(t.dir / "game.rom", "user.origin"), b"level 3 tiles", "attribute")


def cropped_png(t, rows):
    """palconv's picture of 64 words of game.rom, cut to its first `rows` rows
    of swatches, as an editor's crop would leave it."""
    return png_of_swatches(colours_at(t.read("game.rom"), 4096, 16 * rows), cell=16)


def patch_refusals(t):
    """(arguments, the message): every palette and file refused for a patch,
    with the message worked out from the counts."""
    raw_48 = b"".join(bytes(c) for c in colours_at(t.read("game.rom"), 4096, 48))
    t.write("w48.pal", raw_48)
    t.write("w256.pal", palette_of(t.read("game.rom")[4096:4224]))
    t.write("cropped.png", cropped_png(t, 3))
    t.write("w64.gpl", b"GIMP Palette\n" + b"0 0 0\n" * 64)
    t.write("w48.gpl", b"GIMP Palette\n" + b"0 0 0\n" * 48)
    t.write("empty.hex", b"")
    t.write("short.rom", t.read("game.rom")[:4100])
    padded = "is a raw palette, padded to 256 entries: --count must say how many are colour words"
    return [
        (["--into=game.rom", "--offset=4096", "w256.pal"], f'"w256.pal" {padded}'),
        (["--into=game.rom", "--offset=4096", "--count=64", "w48.pal"],
         '"w48.pal" holds 48 colour words, but --count asks for 64'),
        (["--into=game.rom", "--offset=4096", "--count=300", "w256.pal"],
         '"w256.pal" holds 256 colour words, but --count asks for 300'),
        # A picture cropped from 4 rows of swatches to 3: 48 words for 64.
        (["--into=game.rom", "--offset=4096", "--count=64", "cropped.png"],
         '"cropped.png" holds 48 colour words, but --count asks for 64'),
        (["--into=game.rom", "--offset=4096", "--count=64", "w48.gpl"],
         '"w48.gpl" holds 48 colour words, but --count asks for 64'),
        (["--into=game.rom", "--offset=4096", "--count=63", "w64.gpl"],
         '"w64.gpl" holds 64 colour words, but --count asks for 63'),
        (["--into=game.rom", "--offset=4096", "empty.hex"], '"empty.hex" holds no colour words'),
        (["--into=short.rom", "--offset=4096", "w64.gpl"],
         '"short.rom" holds 4,100 bytes; 64 words from byte 4,096 need 4,224'),
        (["--into=short.rom", "--offset=4096", "--count=64", "w64.gpl"],
         '"short.rom" holds 4,100 bytes; 64 words from byte 4,096 need 4,224'),
        (["--into=short.rom", "--offset=4100", "w64.gpl"], '"short.rom" holds 4,100 bytes; byte 4,100 is past its end'),
        # The last byte alone takes one word's low byte, and no more.
        (["--into=short.rom", "--offset=4099", "--count=2", "w64.gpl"],
         '"short.rom" holds 4,100 bytes; 2 words from byte 4,099 need 4,103'),
        (["--into=missing.rom", "--offset=4096", "w64.gpl"], 'Can\'t open "missing.rom"'),
    ]


@case(only="unpalconv")
def refuses_a_patch_that_does_not_fit(t):
    # Into a copy over an old file, and in place: neither changes, and no
    # temporary file is left.
    t.write("game.rom", random_bytes(65_536, 44))
    refusals = patch_refusals(t)
    files = {name: t.read(name) for name in t.listing()}
    for args, message in refusals:
        into = next(a.split("=", 1)[1] for a in args if a.startswith("--into="))
        for output in ["copy.rom", into]:
            t.write("copy.rom", b"old")
            t.expect(args + [output], 1, t.program.failure(message), sorted(set(files) | {"copy.rom"}))
            left_alone(t, {**files, "copy.rom": b"old"}, f"{args} into {output}")


@case(only="unpalconv")
def a_lone_last_byte_goes_back(t):
    # palconv takes a file's lone last byte for a word whose high byte is 0;
    # patched back, that word's low byte goes there and nothing is added, in
    # every kind of palette, with --count or without, into a copy and in
    # place.
    for length, offset in [(4_095, 4_094), (10_001, 9_000)]:
        rom = SAMPLE[:length]
        words = (length - offset + 1) // 2
        for palette, back in [("w.hex", []), ("w.gpl", []), ("w.png", []), ("w.pal", [f"--count={words}"]),
                              ("w.txt", [f"--count={words}"])]:
            t.write("game.rom", rom)
            run_other(t, "palconv", [f"--offset={offset}", "game.rom", palette])
            for output in ["copy.rom", "game.rom"]:
                t.expect(["--into=game.rom", f"--offset={offset}"] + back + [palette, output], 0, b"",
                         ["copy.rom", "game.rom", palette])
                check_bytes(t.read(output), rom, f"{length} bytes through {palette} into {output}")
            (t.dir / "copy.rom").unlink()
            (t.dir / palette).unlink()
    # Recoloured, red changes the low byte alone.
    rom = SAMPLE[:4_095]
    red, green, _ = colours_at(rom + b"\0", 4_094, 1)[0]
    t.write("game.rom", rom)
    t.write("edited.hex", hex_palette([(0xFF, green, 0)]))
    t.expect(["--into=game.rom", "--offset=4094", "edited.hex", "copy.rom"], 0, b"",
             ["copy.rom", "edited.hex", "game.rom"])
    check_bytes(t.read("copy.rom"), patched(rom + b"\0", 4_094, [(0xFF, green, 0)])[:-1],
                "red patched into the lone byte")
    # Blue has no byte to go to: refused, naming the word, every file as it was.
    message = ('"edited.hex" gives word 1 a blue level other than 0, but the file ends at byte 4,094,'
               " that word's low byte: blue has no byte to go to")
    files = {"copy.rom": b"old", "edited.hex": hex_palette([(red, green, 0x94)]), "game.rom": rom}
    for output in ["copy.rom", "game.rom"]:
        expect_refused(t, ["--into=game.rom", "--offset=0xFFE", "edited.hex", output], message, files,
                       f"a blue level patched into the lone byte of {output}")
