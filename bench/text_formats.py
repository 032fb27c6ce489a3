"""The text palettes, and Adobe's swatch files, both ways: palconv writing each from random colour
words and unpalconv reading it back, each against the I/O floor for the
same bytes; and unpalconv reading GIMP lines of unaligned numbers
("1 2 3") against as many bytes of aligned ones ("  1   2   3")."""

import os

from common import MIB, alternate, peak_memory, run, write_random

# The most entries a JASC palette holds.
JASC_ENTRIES = 65535
# The text formats, and the swatch formats that count their swatches first,
# each with its input's name, its size in words, and the alternating pairs
# it takes: a JASC palette, and an ACO or ASE of as many swatches, is small
# enough that start-up is much of it, and needs more pairs for a steady
# median.
TEXT_FORMATS = {"gpl": ("64MiB", 32 * MIB, 1), "hex": ("64MiB", 32 * MIB, 1),
                "paintnet": ("64MiB", 32 * MIB, 1), "jasc": ("jasc", JASC_ENTRIES, 25),
                "aco": ("jasc", JASC_ENTRIES, 25), "ase": ("jasc", JASC_ENTRIES, 25)}


def measure(args, build, d):
    """For each text format: palconv writing it from random colour words and
    unpalconv reading it back, each against the I/O floor for the same bytes
    in and out."""
    palconv, unpalconv = str(build / "palconv"), str(build / "unpalconv")
    floor = str(build / "bench" / "io_floor")
    write_random(d / "64MiB.bin", 64 * MIB)
    write_random(d / "jasc.bin", 2 * JASC_ENTRIES)
    figures = {}
    for name, (source, word_count, more_pairs) in TEXT_FORMATS.items():
        words = str(d / f"{source}.bin")
        palette, back = str(d / f"out.{name}"), str(d / "back.bin")
        pairs = args.pairs * more_pairs
        run([palconv, "-f", name, words, palette])
        size = os.path.getsize(palette)
        figures[name, "write"] = alternate([[palconv, "-f", name, words, palette],
                                            [floor, "--to", str(size), words, str(d / "floor.out")]], pairs)
        figures[name, "read"] = alternate([[unpalconv, "-f", name, palette, back],
                                           [floor, "--to", str(2 * word_count), palette, str(d / "floor.out")]],
                                          pairs)
        figures[name, "size"] = size
        figures[name, "pairs"] = pairs
        figures[name, "memory"] = (peak_memory(build, palconv, "-f", name, words, palette),
                                   peak_memory(build, unpalconv, "-f", name, palette, back))
        os.unlink(palette)
    figures["alignment"] = measure_alignment(args, d, unpalconv)
    return figures



def measure_alignment(args, d, unpalconv):
    """unpalconv reading GIMP palettes of 60 MB, one of unaligned lines and
    one of aligned ones: (unaligned, aligned) seconds."""
    palettes = []
    for name, line in [("unaligned", b"1 2 3\n"), ("aligned", b"  1   2   3\n")]:
        path = d / f"{name}.gpl"
        with open(path, "wb") as f:
            f.write(b"GIMP Palette\n")
            chunk = line * (MIB // len(line))
            for _ in range(60 * 1000 * 1000 // len(chunk)):
                f.write(chunk)
        palettes.append(str(path))
    back = str(d / "back.bin")
    return alternate([[unpalconv, palette, back] for palette in palettes], args.pairs)



def print_rows(args, f):
    for name, (_, word_count, _) in TEXT_FORMATS.items():
        (there, there_floor), (back, back_floor) = f[name, "write"], f[name, "read"]
        pairs = f[name, "pairs"]
        words = f"{2 * word_count / MIB:.0f} MiB" if word_count >= MIB else f"{word_count} words"
        print(f"| {name}, {words} of colour words to {f[name, 'size'] / MIB:.1f} MiB: palconv / I/O floor "
              f"(median of {pairs} alternating pairs) | {there * 1000:.1f} ms / {there_floor * 1000:.1f} ms = "
              f"{there / there_floor:.2f} |")
        print(f"| {name}, back to {words} of colour words: unpalconv / I/O floor (median of {pairs} "
              f"alternating pairs) | {back * 1000:.1f} ms / {back_floor * 1000:.1f} ms = {back / back_floor:.2f} |")
        print(f"| {name}, peak memory there / back | {f[name, 'memory'][0]} KiB / {f[name, 'memory'][1]} KiB |")
    unaligned, aligned = f["alignment"]
    print(f"| gpl, 60 MB of `1 2 3` lines / of `  1   2   3` lines: unpalconv (median of {args.pairs} alternating "
          f"pairs) | {unaligned * 1000:.1f} ms / {aligned * 1000:.1f} ms = {unaligned / aligned:.2f} |")
