"""The mistakes that would destroy an edit, refused before anything is
written, and names that could forge a message: a palette or picture given to palconv as colour words, a picture
or text that unpalconv would read as a raw palette, swapped paths that would
replace the edited palette, and an output named for a picture palconv does
not write. Each leaves every file as it was and no temporary file."""

import struct

from e2e_harness import case, check_equal, finish, palette_of, random_bytes, words_of
from format_cases import FIXTURE, WORDS, png_of_swatches
from patch_cases import expect_refused
from swatch_cases import PHOTOSHOP

PNG = png_of_swatches([(0, 32, 74), (255, 189, 148)])

# The palettes unpalconv tells by their first bytes, as palconv writes them.
READ_BACK = [("colours.png", PNG, "a PNG picture"),
             ("colours.gpl", FIXTURE["gpl"], "a GIMP palette"),
             ("marked.gpl", b"\xEF\xBB\xBF" + FIXTURE["gpl"], "a GIMP palette"),  # after a byte-order mark
             ("colours.pal", FIXTURE["jasc"], "a JASC-PAL palette"),
             ("windows.pal", FIXTURE["riff"], "a RIFF palette"),
             ("colours.aco", FIXTURE["aco"], "an Adobe Color Swatch file"),
             # Told by its layout and its size, which the first bytes do not hold.
             ("photoshop.dat", PHOTOSHOP, "an Adobe Color Swatch file"),
             ("colours.ase", FIXTURE["ase"], "an Adobe Swatch Exchange file")]

# Each picture's signature, from its format's definition, ahead of bytes
# of no meaning: the name a picture is saved under does not count.
BMP_HEADER = b"BM" + bytes(12) + struct.pack("<I", 40)
PICTURES = [("photo.jpg", b"\xFF\xD8\xFF\xE0\x00\x10JFIF\x00", "a JPEG picture"),
            ("photo.png", b"\xFF\xD8\xFF\xDB\x00\x43\x00", "a JPEG picture"),
            ("old.gif", b"GIF87a\x10\x00\x10\x00", "a GIF picture"),
            ("anim.gif", b"GIF89a\x10\x00\x10\x00", "a GIF picture"),
            ("paint.bmp", BMP_HEADER, "a BMP picture"),
            ("photo.webp", b"RIFF\x24\x00\x00\x00WEBPVP8 ", "a WebP picture"),
            ("scan.tif", b"II*\x00\x08\x00\x00\x00", "a TIFF picture"),
            ("scan.tiff", b"MM\x00*\x00\x00\x00\x08", "a TIFF picture")]


def padded(head, length=300):
    return head + random_bytes(length - len(head), len(head))


def expect_nothing_streamed(t, args, message):
    """The same refusal into standard output: nothing but the message, on
    standard error."""
    if t.program.windows:
        return  # no path names standard output there
    process = t.program.start(args + ["/dev/stdout"], t.dir)
    stdout, stderr = finish(process)
    check_equal((process.returncode, stdout, stderr), (1, b"", t.program.failure(message)),
                f"{args} into standard output")


def expect_refused_as_words(t, name, data, message):
    """`name` refused as colour words into a file and into standard output,
    and taken as words at an offset, into words.pal: at an offset, a file is
    words whatever it begins with."""
    expect_refused(t, [name, "out.pal"], message, {name: data, "out.pal": b"old"})
    expect_nothing_streamed(t, [name], message)
    t.expect(["--offset=0", name, "words.pal"], 0, b"", [name, "out.pal", "words.pal"])


@case(only="palconv")
def refuses_palettes_and_pictures_as_colour_words(t):
    for name, data, kind in READ_BACK:
        expect_refused_as_words(t, name, data, f'"{name}" is {kind}, not colour words (unpalconv reads it)')
        (t.dir / name).unlink()
        (t.dir / "words.pal").unlink()


# Text in each form that swapped paths put where colour words go: the two
# text palettes without a header line, as palconv writes them, and other
# text, in UTF-8 and in UTF-16.
TEXTS = [("colours.hex", FIXTURE["hex"], "text"),
         ("colours.txt", FIXTURE["paintnet"], "text"),
         ("notes", "Level 3\r\ncolours 4096\u20134224\r\n".encode(), "text"),
         ("wide.txt", "\uFEFF; paint.net\r\nFFFF0000\r\n".encode("utf-16-le"), "UTF-16 text")]


@case(only="palconv")
def refuses_text_as_colour_words(t):
    for name, data, kind in TEXTS:
        expect_refused_as_words(t, name, data, f'"{name}" is {kind}, not colour words')
        check_equal(t.read("words.pal"), palette_of(data), f"{name} taken as words at an offset")
        (t.dir / name).unlink()
        (t.dir / "words.pal").unlink()
    # Swapped paths after the words were taken out: the words are kept.
    data = random_bytes(8_192, 7)
    t.write("data.bin", data)
    t.expect(["--offset=4096", "--count=64", "data.bin", "colours.hex"], 0, b"", ["colours.hex", "data.bin", "out.pal"])
    hex_palette = t.read("colours.hex")
    expect_refused(t, ["colours.hex", "data.bin"], '"colours.hex" is text, not colour words',
                   {"colours.hex": hex_palette, "data.bin": data, "out.pal": b"old"})


@case(only="palconv")
def refuses_an_output_named_for_a_picture_it_does_not_write(t):
    t.write("in.bin", WORDS)
    for output, kind in [("x.jpg", "JPEG"), ("x.JPEG", "JPEG"), ("x.gif", "GIF"), ("x.Bmp", "BMP"),
                         ("x.webp", "WebP"), ("x.tif", "TIFF"), ("x.TIFF", "TIFF")]:
        message = f'won\'t write "{output}": palconv writes no {kind} picture; name it .png for a picture, or give --format'
        expect_refused(t, ["in.bin", output], message, {"in.bin": WORDS, output: b"old"})
        (t.dir / output).unlink()
        expect_refused(t, ["in.bin", output], message, {"in.bin": WORDS})
        # --format says what is meant.
        t.expect(["--format=raw", "in.bin", output], 0, b"", ["in.bin", output])
        check_equal(t.read(output), FIXTURE["raw"], f"a raw palette forced into {output}")
        (t.dir / output).unlink()


@case(only="unpalconv")
def refuses_pictures_it_does_not_read(t):
    rom = random_bytes(1000, 6)
    for name, head, kind in PICTURES:
        data = padded(head)
        message = f'"{name}" is {kind}, which unpalconv does not read: it reads PNG pictures'
        files = {name: data, "out.bin": b"old", "game.rom": rom}
        expect_refused(t, [name, "out.bin"], message, files)
        expect_refused(t, ["--into=game.rom", "--offset=0", name, "game.rom"], message, files)
        expect_nothing_streamed(t, [name], message)
        # --format=raw reads it as raw, as any 300 bytes: 100 entries.
        t.expect(["--format=raw", name, "out.bin"], 0, b"", list(files))
        check_equal(t.read("out.bin"), words_of(data), f"words of {name} forced as raw")
        (t.dir / name).unlink()


# Text is told within the first 256 bytes: printable text holding a line end.
TEXT_FIRST_256 = b"x" * 255 + b"\n" + b"y" * 44
TEXT_AFTER_256 = b"x" * 256 + b"\n" + b"y" * 43


@case(only="unpalconv")
def refuses_text_told_as_raw_and_utf16(t):
    text = "is text, not a raw palette: name its format with --format"
    utf16 = "is UTF-16 text, which unpalconv does not read: save it as UTF-8"
    for name, data, what in [
            ("notes.pal", b"ff0000\n00ff00\n", text),
            ("notes", b"Level 3\r\ncolours 4096-4224\r\n", text),
            ("long.pal", TEXT_FIRST_256, text),
            ("little.hex", "\uFEFFff0000\n".encode("utf-16-le"), utf16),
            ("big.txt", "\uFEFF; paint.net\r\nFFFF0000\r\n".encode("utf-16-be"), utf16),
            ("wide.gpl", "\uFEFFGIMP Palette\n0 0 0\n".encode("utf-16-le"), utf16)]:
        expect_refused(t, [name, "out.bin"], f'"{name}" {what}', {name: data, "out.bin": b"old"})
        (t.dir / name).unlink()
    # A line end after the first 256 bytes is no text: 100 raw entries.
    t.write("long.pal", TEXT_AFTER_256)
    t.expect(["long.pal", "out.bin"], 0, b"", ["long.pal", "out.bin"])
    check_equal(len(t.read("out.bin")), 200, "the words of 300 bytes read as raw")
    # Named, the format reads it: five raw entries, or two colours.
    notes = b"ff0000\n00ff00\n\n"
    t.write("notes.pal", notes)
    for forced, words in [("raw", words_of(notes)), ("hex", b"\x0E\x00\xE0\x00")]:
        t.expect(["-f", forced, "notes.pal", "out.bin"], 0, b"", ["long.pal", "notes.pal", "out.bin"])
        check_equal(t.read("out.bin"), words, f"notes.pal read as {forced}")


@case(only="unpalconv")
def refuses_a_named_format_it_is_not_by_that_format_s_reader(t):
    for name, data, what in [("colours.png", b"not a picture\n", "not a PNG picture"),
                             ("colours.png", random_bytes(300, 3), "not a PNG picture"),
                             ("colours.gpl", b"colours\n0 0 0\n", "line 1: expected GIMP Palette"),
                             ("colours.gpl", random_bytes(300, 4), "line 1: expected GIMP Palette")]:
        expect_refused(t, [name, "out.bin"], f'"{name}" is not a palette: {what}', {name: data, "out.bin": b"old"})
        (t.dir / name).unlink()


@case(only="unpalconv")
def refuses_to_replace_a_palette_or_a_picture(t):
    # Swapped paths end here: the palette is named as the output.
    words = random_bytes(128, 5)
    edits = {"words.bin": words, "edited.hex": b"ff0000\n"}
    for name, data, kind in READ_BACK + [(name, padded(head), kind) for name, head, kind in PICTURES]:
        message = f'won\'t replace "{name}": it holds {kind}, not colour words'
        for args in [["words.bin", name], ["edited.hex", name], ["--into=words.bin", "--offset=0", "edited.hex", name]]:
            expect_refused(t, args, message, {**edits, name: data})
        (t.dir / name).unlink()
    # The file patched in place is the one output that may hold anything.
    t.write("colours.png", PNG)
    t.expect(["--into=colours.png", "--offset=8", "edited.hex", "colours.png"], 0, b"",
             ["colours.png", "edited.hex", "words.bin"])
    # Bytes 8 and 9, the start of the header chunk's length, 00 00: red
    # becomes code 14.
    check_equal(t.read("colours.png"), PNG[:8] + b"\x0E\x00" + PNG[10:], "the picture patched in place")


@case(only="unpalconv")
def refuses_to_replace_text(t):
    # Swapped paths with a text palette: 96 bytes of words read as a raw
    # palette would have replaced the edited colours.hex with 64 words.
    words = random_bytes(96, 8)
    for name, data, kind in TEXTS:
        message = f'won\'t replace "{name}": it holds {kind}, not colour words'
        for args in [["words.bin", name], ["--into=words.bin", "--offset=0", "edited.gpl", name]]:
            expect_refused(t, args, message, {"words.bin": words, "edited.gpl": FIXTURE["gpl"], name: data})
        (t.dir / name).unlink()
    # Text past the first 256 bytes is not told, and is replaced as ever.
    t.write("long.pal", TEXT_AFTER_256)
    t.expect(["words.bin", "long.pal"], 0, b"", ["edited.gpl", "long.pal", "words.bin"])
    check_equal(t.read("long.pal"), words_of(words), "words over text told only after 256 bytes")


# Names as a message quotes them: a byte below 0x20, and 0x7F, as \xHH.
FORGING_NAMES = [
    ("game\n  Usage:\n.bin", "game\\x0A  Usage:\\x0A.bin"),  # a forged line of the usage text
    ("\x1b[2Jgame.bin", "\\x1B[2Jgame.bin"),  # a terminal told to clear its screen
    ("tab\there\x7f.bin", "tab\\x09here\\x7F.bin"),
    ("né.bin", "né.bin"),  # UTF-8 is shown as it is
]


@case(posix_only=True)
def names_cannot_forge_a_message(t):
    # Every message quotes a name the same way: the input that cannot be
    # opened, the output that cannot be, and an option's value.
    for name, shown in FORGING_NAMES:
        t.expect([name, "out.bin"], 1, t.program.failure(f'Can\'t open "{shown}"'), [])
        t.write("in.bin", b"\x21\x03")
        t.expect(["in.bin", f"missing/{name}"], 1, t.program.failure(t.program.cant_open(f"missing/{shown}")),
                 ["in.bin"])
        usage_error = t.program.text(f'no number "{shown}" for --count: decimal, or hexadecimal after 0x')
        t.expect(["--offset=1", f"--count={name}", "in.bin", "out.bin"], 2, usage_error + t.program.usage(),
                 ["in.bin"])
        (t.dir / "in.bin").unlink()
