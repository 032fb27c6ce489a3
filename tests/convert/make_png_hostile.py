#!/usr/bin/env python3
"""Makes the hostile PNG files in png_hostile/: each one a way a file can be
damaged or made to cost more than it is worth, which the reader must refuse
before it decodes anything, and each small enough to commit and to seed the
fuzzer with; and the sound picture that most of them are made from.
bench/bench.py makes the full-sized ones with the same functions.

  swatches.png         16 x 1 8-bit RGBA, stored without compression: the
                       colours in SWATCHES, then transparent pixels; it
                       reads to SWATCH_WORDS
  bomb.png             16 x 1 pixels whose image data inflates to 16 MiB
  cgbi-first.png       a CgBI chunk, then the header of 4096 x 4096 16-bit
                       RGBA pixels
  bad-ihdr-crc.png     the swatches picture with its header's CRC wrong
  bad-idat-crc.png     the swatches picture with a colour changed inside its
                       image data and both CRC and zlib checksum left as
                       they were
  bad-zlib-checksum.png  the same change with the CRC made anew, the zlib
                       checksum left as it was
  index-past-plte.png  an indexed picture of 2 colours whose third and
                       last pixel has index 5

and, for the fuzzer to start from, sound pictures of the other kinds, 16
columns of cells 2 pixels square, each as zlib compresses it:

  sound-indexed.png    4-bit indexed, interlaced, with tRNS
  sound-grey16.png     16-bit grey, interlaced
  sound-rgb-key.png    8-bit RGB whose tRNS colour is transparent
"""

import struct
import sys
import zlib
from pathlib import Path

SIGNATURE = b"\x89PNG\r\n\x1a\n"
SWATCHES = [(0x20, 0x4A, 0x94), (0xFF, 0xBD, 0x00), (0x00, 0xFF, 0x6A)]
SWATCH_WORDS = bytes.fromhex("4208 AE00 E006")
# Where the swatches picture's one IDAT chunk begins: after the signature
# and IHDR.
IDAT_OFFSET = 8 + 25


def chunk(kind, body, crc=None):
    crc = zlib.crc32(kind + body) if crc is None else crc
    return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", crc)


def header(width, height, depth=8, colour_type=6, interlaced=0):
    return chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, depth, colour_type, 0, 0, interlaced))


def zeros_deflated(count, level=9):
    """A zlib stream of `count` zero bytes, made a MiB at a time."""
    compressor, pieces, block = zlib.compressobj(level), [], bytes(1 << 20)
    for _ in range(count >> 20):
        pieces.append(compressor.compress(block))
    pieces.append(compressor.compress(bytes(count & ((1 << 20) - 1))))
    return b"".join(pieces) + compressor.flush()


def bomb(inflated):
    """16 x 1 RGBA pixels, 65 bytes of rows, whose image data inflates to
    `inflated` zero bytes."""
    return SIGNATURE + header(16, 1) + chunk(b"IDAT", zeros_deflated(inflated)) + chunk(b"IEND", b"")


def cgbi_first(whole_picture=False):
    """A CgBI chunk before the header of 4096 x 4096 16-bit RGBA pixels, as
    Apple's tools write it, and image data deflated without a zlib header,
    as they write that, in fixed codes: with `whole_picture`, all their rows
    (128 MiB inflated), else one."""
    rows = 4096 if whole_picture else 1
    compressor = zlib.compressobj(9, zlib.DEFLATED, -15, 9, zlib.Z_FIXED)
    data = compressor.compress(bytes(rows * (1 + 4096 * 8))) + compressor.flush()
    return (SIGNATURE + chunk(b"CgBI", b"\x50\x00\x20\x06") + header(4096, 4096, depth=16)
            + chunk(b"IDAT", data) + chunk(b"IEND", b""))


def swatches_rows():
    pixels = [bytes(colour) + b"\xff" for colour in SWATCHES] + [bytes(4)] * (16 - len(SWATCHES))
    return b"\x00" + b"".join(pixels)


def swatches(header_crc=None, idat_crc=None, rows=None, checksum_of=None):
    """The swatches picture, whose image data holds `rows` (the swatches'
    own by default) under the zlib checksum of `checksum_of` (the rows).
    A CRC given is written in place of the right one."""
    rows = swatches_rows() if rows is None else rows
    stored = zlib.compress(rows, 0)
    checksum = zlib.adler32(swatches_rows() if checksum_of is None else checksum_of)
    data = stored[:-4] + struct.pack(">I", checksum)
    ihdr = header(16, 1)
    if header_crc is not None:
        ihdr = ihdr[:-4] + struct.pack(">I", header_crc)
    return SIGNATURE + ihdr + chunk(b"IDAT", data, idat_crc) + chunk(b"IEND", b"")


def recoloured_rows():
    """The swatches' rows with the second swatch's red changed."""
    rows = bytearray(swatches_rows())
    rows[1 + 4] = 0x11
    return bytes(rows)


def bad_ihdr_crc():
    good = swatches()
    return swatches(header_crc=struct.unpack(">I", good[29:33])[0] ^ 1)


def bad_idat_crc():
    old_crc = struct.unpack(">I", swatches()[-16:-12])[0]
    return swatches(idat_crc=old_crc, rows=recoloured_rows())


def bad_zlib_checksum():
    return swatches(rows=recoloured_rows())


def index_past_plte():
    palette = bytes(SWATCHES[0] + SWATCHES[1])
    rows = b"\x00" + bytes([0, 1, 5])
    return (SIGNATURE + header(3, 1, depth=8, colour_type=3) + chunk(b"PLTE", palette)
            + chunk(b"IDAT", zlib.compress(rows, 9)) + chunk(b"IEND", b""))


def encoded(width, height, depth, colour_type, samples, interlaced=0, chunks=b""):
    """A picture of the samples `samples(x, y)` gives, every row filtered
    with none, compressed by zlib."""
    passes = ([(0, 0, 8, 8), (4, 0, 8, 8), (0, 4, 4, 8), (2, 0, 4, 4), (0, 2, 2, 4), (1, 0, 2, 2), (0, 1, 1, 2)]
              if interlaced else [(0, 0, 1, 1)])
    rows = bytearray()
    for left, top, across, down in passes:
        if left >= width or top >= height:
            continue
        for y in range(top, height, down):
            bits = "".join(format(sample, f"0{depth}b") for x in range(left, width, across) for sample in samples(x, y))
            bits += "0" * (-len(bits) % 8)
            rows += b"\x00" + int(bits, 2).to_bytes(len(bits) // 8, "big")
    return (SIGNATURE + header(width, height, depth, colour_type, interlaced) + chunks
            + chunk(b"IDAT", zlib.compress(bytes(rows), 9)) + chunk(b"IEND", b""))


def cell(x, y):
    """The cell of the pixel at x, y: 16 columns of cells 2 pixels square."""
    return y // 2 * 16 + x // 2


def sound_indexed():
    palette = b"".join(bytes(colour) for colour in SWATCHES)
    return encoded(32, 2, 4, 3, lambda x, y: [min(cell(x, y), 3)], interlaced=1,
                   chunks=chunk(b"PLTE", palette + bytes(3)) + chunk(b"tRNS", b"\xff\xff\xff\x00"))


def sound_grey16():
    return encoded(32, 4, 16, 0, lambda x, y: [cell(x, y) * 0x0101], interlaced=1)


def sound_rgb_key():
    return encoded(32, 2, 8, 2, lambda x, y: list(SWATCHES[cell(x, y)]) if cell(x, y) < 3 else [1, 2, 3],
                   chunks=chunk(b"tRNS", b"\x00\x01\x00\x02\x00\x03"))


FIXTURES = {
    "swatches.png": swatches,
    "bomb.png": lambda: bomb(16 << 20),
    "cgbi-first.png": cgbi_first,
    "bad-ihdr-crc.png": bad_ihdr_crc,
    "bad-idat-crc.png": bad_idat_crc,
    "bad-zlib-checksum.png": bad_zlib_checksum,
    "index-past-plte.png": index_past_plte,
    "sound-indexed.png": sound_indexed,
    "sound-grey16.png": sound_grey16,
    "sound-rgb-key.png": sound_rgb_key,
}


def main():
    directory = Path(sys.argv[1]) if len(sys.argv) > 1 else Path(__file__).resolve().parent / "png_hostile"
    directory.mkdir(exist_ok=True)
    for name, make in FIXTURES.items():
        (directory / name).write_bytes(make())


if __name__ == "__main__":
    main()
