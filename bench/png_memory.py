"""unpalconv's peak memory on the hostile PNG pictures, at the size of the
files that first showed each fault, and on the largest sound picture the
16 MiB limit takes: `python3 bench/bench.py png`."""

import subprocess
import sys
import zlib

from common import MIB, ROOT


def peak_memory(build, *command, status=0):
    """Peak resident memory of `command` in KiB, the largest of three runs,
    each of which must end in `status`."""
    helper = str(build / "bench" / "peak_memory")
    peaks = []
    for _ in range(3):
        done = subprocess.run([helper, *command], capture_output=True, text=True)
        if done.returncode != status:
            sys.exit(f"exit status {done.returncode}, not {status}: {' '.join(map(str, command))}")
        # The helper prints last, after anything the command printed.
        peaks.append(int(done.stdout.splitlines()[-1]))
    return max(peaks)


def measure_png(build, d):
    """unpalconv's peak memory on each of the hostile pictures, at the size
    of the files that first showed each fault, and on the largest sound
    picture the 16 MiB limit takes, by what each is."""
    sys.path.insert(0, str(ROOT / "tests" / "convert"))
    import make_png_hostile as png
    # A bomb of 16 MiB, deflated fast: about 3.5 GiB of zeros.
    fast = zlib.compressobj(1)
    stream = b"".join(fast.compress(bytes(MIB)) for _ in range(3584)) + fast.flush()
    # 256 x 4096 16-bit RGBA, one colour, stored, padded with text to 16 MiB.
    rows = (b"\0" + bytes.fromhex("2020 4a4a 9494 ffff") * 256) * 4096
    sound = png.SIGNATURE + png.header(256, 4096, depth=16) + png.chunk(b"IDAT", zlib.compress(rows, 0))
    end = png.chunk(b"IEND", b"")
    while len(sound) + len(end) < 16 * MIB:
        sound += png.chunk(b"tEXt", b"c\0" + b"x" * min(4 * MIB - 2, 16 * MIB - len(sound) - len(end) - 14))
    pictures = {
        "bomb, 1 MiB inflating to 1 GiB": (png.bomb(1 << 30), 1),
        "bomb, 16 MiB": (png.SIGNATURE + png.header(16, 1) + png.chunk(b"IDAT", stream) + end, 1),
        "CgBI first, then 4096 x 4096 16-bit RGBA (128 MiB inflated)": (png.cgbi_first(whole_picture=True), 1),
        "bad IHDR CRC": (png.bad_ihdr_crc(), 1),
        "bad IDAT CRC": (png.bad_idat_crc(), 1),
        "bad zlib checksum": (png.bad_zlib_checksum(), 1),
        "index past the PLTE": (png.index_past_plte(), 1),
        "16 MiB, 256 x 4096 16-bit RGBA of 4096 entries": (sound + end, 0),
    }
    figures = {}
    for what, (picture, status) in pictures.items():
        path = d / "picture.png"
        path.write_bytes(picture)
        figures[what] = (len(picture), peak_memory(build, str(build / "unpalconv"), str(path), str(d / "words.bin"), status=status))
    return figures


def print_png(figures):
    for what, (size, memory) in figures.items():
        print(f"| unpalconv, peak memory on a PNG picture: {what} ({size} bytes) | {memory} KiB |")
