"""Adobe's swatch files as Photoshop and Illustrator lay them out, made by
hand: both versions of an ACO with names, an ASE of several groups with a
grey entry, and the CMYK swatches that are refused, naming the swatch."""

from e2e_harness import case, check_equal, words_of
from format_cases import aco_of, ase_colour, ase_group, ase_of
from patch_cases import expect_refused

# Photoshop's: version 1 and then version 2, named, 16-bit channels that
# are no multiples of 257, and more swatches than the first 256 bytes hold,
# so that its size tells it. Each channel is taken from its high byte.
PHOTOSHOP = aco_of([(0, 0xFFFF, 0x1F00, 0x20FF), (0, 0, 0x7FFF, 0x8000)] + [(0, 0x8080, 0x4000, 0xC0FF)] * 30,
                   ["Pure Red", "Pale Cool Brown"] + [f"Swatch {i}" for i in range(30)])
PHOTOSHOP_ENTRIES = bytes([0xFF, 0x1F, 0x20, 0x00, 0x7F, 0x80] + [0x80, 0x40, 0xC0] * 30)
VERSION_1 = PHOTOSHOP[:4 + 10 * 32]

# Illustrator's: a colour outside any group, then two groups, a spot colour
# and a grey among them; round(0.5 x 255) is 128.
ILLUSTRATOR = ase_of([ase_colour("White", b"RGB ", [1, 1, 1], 2)]
                     + ase_group("Brights", [ase_colour("R=255 G=0 B=0", b"RGB ", [1, 0, 0], 1)])
                     + ase_group("Greys", [ase_colour("50% grey", b"Gray", [0.5])]))
ILLUSTRATOR_ENTRIES = bytes([255, 255, 255, 255, 0, 0, 128, 128, 128])


@case(only="unpalconv")
def reads_swatches_as_photoshop_and_illustrator_lay_them_out(t):
    for palette, entries, what in [(PHOTOSHOP, PHOTOSHOP_ENTRIES, "Photoshop's both versions"),
                                   (VERSION_1, PHOTOSHOP_ENTRIES, "version 1 alone"),
                                   (PHOTOSHOP[len(VERSION_1):], PHOTOSHOP_ENTRIES, "version 2 alone"),
                                   (ILLUSTRATOR, ILLUSTRATOR_ENTRIES, "Illustrator's groups")]:
        # Told by content under a name that says nothing.
        t.write("swatches.dat", palette)
        t.expect(["swatches.dat", "words.bin"], 0, b"", ["swatches.dat", "words.bin"])
        check_equal(t.read("words.bin"), words_of(entries), f"words from {what}")
        (t.dir / "words.bin").unlink()


@case(only="unpalconv")
def refuses_swatches_it_cannot_take_naming_them(t):
    cmyk_aco = aco_of([(0, 0xFFFF, 0, 0), (2, 0, 0xFFFF, 0xFFFF, 0)], ["Red", "Cyan"])
    grey_aco = aco_of([(8, 5000)], ["50% Grey"])
    cmyk_ase = ase_of(ase_group("Process", [ase_colour("Red", b"RGB ", [1, 0, 0]),
                                            ase_colour("C=100 M=0 Y=0 K=0", b"CMYK", [1, 0, 0, 0], 2)]))
    lab_ase = ase_of([ase_colour("L=50", b"LAB ", [50, 0, 0])])
    for name, palette, what in [("cmyk.aco", cmyk_aco, "its swatch 2 is CMYK, not RGB"),
                                ("grey.aco", grey_aco, "its swatch 1 is grey, not RGB"),
                                ("cmyk.ase", cmyk_ase, "its colour entry 2 is CMYK, not RGB or grey"),
                                ("lab.ase", lab_ase, "its colour entry 1 is Lab, not RGB or grey"),
                                ("cut.ase", ILLUSTRATOR[:-1], "its block 7 is cut short")]:
        expect_refused(t, [name, "words.bin"], f'"{name}" is not a palette: {what}',
                       {name: palette, "words.bin": b"old"}, name)
        (t.dir / name).unlink()
