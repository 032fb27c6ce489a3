"""The names Windows gives files, under wine: it drops a name's trailing
dots and spaces as it makes the file, so a format is told from the name the
file will have; and a GIMP palette is named after the file alone, without a
drive or directory, however the path is spelled."""

from e2e_harness import case, check_equal
from format_cases import COLOURS, FIXTURE, WORDS, WORDS_BACK, swatches
from output_path import windows_path


def gimp_named(name):
    return FIXTURE["gpl"].replace(b"Name: out", b"Name: " + name.encode())


@case(windows_only=True, only="palconv")
def the_name_a_file_will_have_chooses_its_format(t):
    t.write("in.bin", WORDS)
    (t.dir / "sub").mkdir()
    for output, stored, expected in [
            ("out.gpl.", "out.gpl", gimp_named("out")),
            ("out.gpl. .", "out.gpl", gimp_named("out")),
            ("list.hex ", "list.hex", FIXTURE["hex"]),
            ("colours.txt.", "colours.txt", FIXTURE["paintnet"]),
            ("Z:out2.gpl", "out2.gpl", gimp_named("out2")),               # drive-relative
            ("sub\\My Colours.gpl", "sub/My Colours.gpl", gimp_named("My Colours")),
            (windows_path(t.dir) + "\\deep.gpl", "deep.gpl", gimp_named("deep"))]:
        t.expect(["in.bin", output], 0, b"", sorted({"in.bin", "sub", stored.split("/")[0]}))
        check_equal(t.read(stored), expected, f"the palette written to {output!r}")
        (t.dir / stored).unlink()
    t.expect(["in.bin", "out.png."], 0, b"", ["in.bin", "out.png", "sub"])
    check_equal(swatches(t.read("out.png")), COLOURS, "the picture written to 'out.png.'")
    message = 'won\'t write "photo.jpg.": palconv writes no JPEG picture; name it .png for a picture, or give --format'
    t.expect(["in.bin", "photo.jpg."], 1, t.program.failure(message), ["in.bin", "out.png", "sub"])


@case(windows_only=True, only="unpalconv")
def the_name_a_file_has_tells_its_format(t):
    for given, stored, palette in [("list.hex.", "list.hex", FIXTURE["hex"]),
                                   ("list.hex ", "list.hex", FIXTURE["hex"]),
                                   ("colours.TXT..", "colours.TXT", FIXTURE["paintnet"])]:
        t.write(stored, palette)
        t.expect([given, "out.bin"], 0, b"", [stored, "out.bin"])
        check_equal(t.read("out.bin"), WORDS_BACK, f"the words of {given!r}")
        (t.dir / stored).unlink()
        (t.dir / "out.bin").unlink()
