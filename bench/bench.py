#!/usr/bin/env python3
"""Measures palconv side by side with what it is held against.

Builds the release preset, makes its inputs in a memory-backed directory
(/dev/shm, or the temporary directory where that is missing: the heading
names the file system that held them), and runs, alternating so that the
machine's drift hits both sides alike:
  - palconv and the I/O floor (block reads, writes of as many bytes from a
    ready buffer, no computation) on a large random input;
  - the straightforward per-word conversion on the same input;
  - palconv and a minimal static C converter making the same system calls
    on a 128-byte input, where start-up is all there is;
  - unpalconv the same way: against the I/O floor of its own output on a
    large palette, and against the minimal converter on a 384-byte one;
  - palconv writing a GIMP palette and a hex list of 64 MiB of colour words,
    each against the I/O floor for as many output bytes, and unpalconv
    reading them back against the floor for reading them;
then counts instructions per colour word with callgrind, for palconv and for
a palconv with only the portable loop, and has the kernel report peak
memory for a large and a small input, and for unpalconv on hostile PNG
pictures and the largest it takes. Prints the README's table in
Markdown, with the machine and the date.
"""

import argparse
import datetime
import os
import platform
import re
import shutil
import statistics
import subprocess
import sys
import tempfile
import time
import zlib
from pathlib import Path

ROOT = Path(__file__).resolve().parent.parent
BUILD = ROOT / "build" / "release"
MIB = 1 << 20


def run(command):
    """Runs `command` to its end; returns its wall time in seconds."""
    start = time.perf_counter()
    pid = os.posix_spawn(command[0], command, os.environ)
    _, status = os.waitpid(pid, 0)
    elapsed = time.perf_counter() - start
    if os.waitstatus_to_exitcode(status) != 0:
        sys.exit(f"failed: {' '.join(map(str, command))}")
    return elapsed


def alternate(commands, rounds):
    """Median wall time of each command over `rounds` alternating runs."""
    times = [[] for _ in commands]
    for _ in range(rounds):
        for command, series in zip(commands, times):
            series.append(run(command))
    return [statistics.median(series) for series in times]


def peak_memory(*command, status=0):
    """Peak resident memory of `command` in KiB, the largest of three runs,
    each of which must end in `status`."""
    helper = str(BUILD / "bench" / "peak_memory")
    peaks = []
    for _ in range(3):
        done = subprocess.run([helper, *command], capture_output=True, text=True)
        if done.returncode != status:
            sys.exit(f"exit status {done.returncode}, not {status}: {' '.join(map(str, command))}")
        # The helper prints last, after anything the command printed.
        peaks.append(int(done.stdout.splitlines()[-1]))
    return max(peaks)


def instructions(program, source, output):
    result = subprocess.run(
        ["valgrind", "--tool=callgrind", "--callgrind-out-file=/dev/null", program, source, output],
        capture_output=True, text=True, check=True)
    return int(re.search(r"Collected : (\d+)", result.stderr).group(1))


def scratch_directory():
    shm = Path("/dev/shm")
    if shm.is_dir() and os.access(shm, os.W_OK):
        return tempfile.TemporaryDirectory(prefix="palconv-bench-", dir=shm)
    print("warning: /dev/shm is not available; timing on disk", file=sys.stderr)
    return tempfile.TemporaryDirectory(prefix="palconv-bench-")


def file_system_of(path):
    """The type of the file system that holds `path` ("tmpfs", "ext4"), from
    the mount whose point is the longest prefix of it, or "an unknown file
    system" where the mount table cannot be read."""
    path = os.path.realpath(path)
    best, kind = "", "an unknown file system"
    try:
        for line in Path("/proc/self/mounts").read_text().splitlines():
            fields = line.split()
            # Spaces and other odd bytes in a mount point are octal escapes.
            point = re.sub(r"\\([0-7]{3})", lambda m: chr(int(m.group(1), 8)), fields[1])
            inside = path == point or path.startswith(point.rstrip("/") + "/")
            if inside and len(point) >= len(best):
                best, kind = point, fields[2]
    except OSError:
        pass
    return kind


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--mib", type=int, default=256, help="size of the large input in MiB")
    parser.add_argument("--pairs", type=int, default=9, help="alternating pairs on the large input")
    parser.add_argument("--small-runs", type=int, default=300, help="alternating pairs on 128 bytes")
    parser.add_argument("--pin", type=int, metavar="CPU",
                        help="run everything on this processor alone, as taskset -c CPU would")
    parser.add_argument("--formats-only", action="store_true",
                        help="measure only the GIMP palette's and the hex list's ways there and back")
    parser.add_argument("--start-up-only", action="store_true",
                        help="measure only the small inputs, where start-up is all there is")
    parser.add_argument("--png-only", action="store_true",
                        help="measure only unpalconv's peak memory on hostile and large PNG pictures")
    args = parser.parse_args()
    if args.pin is not None:
        os.sched_setaffinity(0, {args.pin})

    subprocess.run(["cmake", "--workflow", "--preset", "release"], cwd=ROOT, check=True,
                   stdout=subprocess.DEVNULL)
    palconv = str(BUILD / "palconv")
    unpalconv = str(BUILD / "unpalconv")
    floor = str(BUILD / "bench" / "io_floor")
    per_word = str(BUILD / "bench" / "per_word")
    minimal = str(BUILD / "bench" / "minimal")
    portable = str(BUILD / "bench" / "palconv_portable")

    with scratch_directory() as directory:
        d = Path(directory)
        storage = file_system_of(d)
        inputs = {"128B": 128, "384B.pal": 384, "64MiB": 64 * MIB}
        if not args.start_up_only and not args.formats_only:
            inputs.update({"large": args.mib * MIB, "4MiB": 4 * MIB, "1KiB": 1024,
                           "large.pal": args.mib * MIB // 3 * 3})
        for name, size in inputs.items():
            with open(d / f"{name}.bin", "wb") as f:
                for offset in range(0, size, MIB):
                    f.write(os.urandom(min(MIB, size - offset)))
        out = str(d / "out.pal")
        if args.formats_only:
            formats = measure_formats(args, d, palconv, unpalconv, floor)
            print_formats(args, formats)
            return
        if args.png_only or not args.start_up_only:
            pictures = measure_png(d, unpalconv)
        if args.png_only:
            print_png(pictures)
            return
        small, small_palette = str(d / "128B.bin"), str(d / "384B.pal.bin")
        small_palconv, small_minimal = alternate([[palconv, small, out], [minimal, small, out]],
                                                 args.small_runs)
        small_back, small_back_minimal = alternate([[unpalconv, small_palette, out],
                                                    [minimal, small_palette, out]], args.small_runs)
        if not args.start_up_only:
            large = measure_large(args, d, out, palconv, unpalconv, floor, per_word, portable)
            formats = measure_formats(args, d, palconv, unpalconv, floor)

    pinned = f", pinned to processor {args.pin}" if args.pin is not None else ""
    print(f"`python3 bench/bench.py` on {machine()}, {datetime.date.today().isoformat()}, inputs on {storage}"
          f"{pinned}:")
    print()
    print(f"| measure ({args.mib} MiB random input unless said) | figure |")
    print("|---|---|")
    if not args.start_up_only:
        print_large(args, large)
        print_formats(args, formats)
        print_png(pictures)
    print(f"| 128-byte input: palconv / minimal static C converter (median of {args.small_runs} alternating pairs) | "
          f"{small_palconv * 1000:.3f} ms / {small_minimal * 1000:.3f} ms = {small_palconv / small_minimal:.2f} |")
    print(f"| unpalconv, 384-byte palette: unpalconv / minimal static C converter (median of {args.small_runs} "
          f"alternating pairs) | {small_back * 1000:.3f} ms / {small_back_minimal * 1000:.3f} ms = "
          f"{small_back / small_back_minimal:.2f} |")


def measure_large(args, d, out, palconv, unpalconv, floor, per_word, portable):
    """The figures on the large inputs, by name."""
    large = str(d / "large.bin")
    run([palconv, large, out])
    figures = {}
    figures["palconv"], figures["floor"] = alternate([[palconv, large, out], [floor, large, out]], args.pairs)
    figures["per_word"], = alternate([[per_word, large, out]], 3)
    large_palette = str(d / "large.pal.bin")
    run([unpalconv, large_palette, out])
    figures["back"], figures["back_floor"] = alternate([[unpalconv, large_palette, out],
                                                        [floor, "--back", large_palette, out]], args.pairs)
    figures["memory_large"] = peak_memory(palconv, large, out)
    figures["memory_small"] = peak_memory(palconv, str(d / "1KiB.bin"), out)
    words = (4 * MIB - 1024) / 2

    def per_word_instructions(program):
        if not shutil.which("valgrind"):
            return float("nan")
        return (instructions(program, str(d / "4MiB.bin"), out)
                - instructions(program, str(d / "1KiB.bin"), out)) / words

    figures["instructions"] = per_word_instructions(palconv)
    figures["instructions_portable"] = per_word_instructions(portable)
    return figures


def print_large(args, f):
    rate = args.mib / f["palconv"]
    print(f"| palconv | {f['palconv'] * 1000:.0f} ms, {rate:.0f} MiB/s |")
    print(f"| I/O floor: block reads, writes of as many bytes, no computation | "
          f"{f['floor'] * 1000:.0f} ms, {args.mib / f['floor']:.0f} MiB/s |")
    print(f"| palconv / I/O floor (median of {args.pairs} alternating pairs) | {f['palconv'] / f['floor']:.2f} |")
    print(f"| per-word conversion (2-byte reads, 1-byte writes) / palconv | {f['per_word'] / f['palconv']:.1f} |")
    print(f"| instructions per colour word (callgrind, 4 MiB less 1 KiB) | "
          f"{f['instructions']:.2f} (portable loop: {f['instructions_portable']:.2f}) |")
    print(f"| peak memory, {args.mib} MiB input / 1 KiB input | {f['memory_large']} KiB / {f['memory_small']} KiB |")
    print(f"| unpalconv, {args.mib} MiB palette: unpalconv / I/O floor (median of {args.pairs} alternating pairs) | "
          f"{f['back'] * 1000:.0f} ms / {f['back_floor'] * 1000:.0f} ms = {f['back'] / f['back_floor']:.2f} |")


def measure_formats(args, d, palconv, unpalconv, floor):
    """For each text format streamed in constant memory: palconv writing it
    from 64 MiB of random colour words and unpalconv reading it back, each
    against the I/O floor for the same bytes in and out."""
    words = str(d / "64MiB.bin")
    figures = {}
    for name in ["gpl", "hex"]:
        palette, back = str(d / f"out.{name}"), str(d / "back.bin")
        run([palconv, "-f", name, words, palette])
        size = os.path.getsize(palette)
        figures[name, "write"] = alternate([[palconv, "-f", name, words, palette],
                                            [floor, "--to", str(size), words, str(d / "floor.out")]], args.pairs)
        figures[name, "read"] = alternate([[unpalconv, "-f", name, palette, back],
                                           [floor, "--to", str(64 * MIB), palette, str(d / "floor.out")]],
                                          args.pairs)
        figures[name, "size"] = size
        figures[name, "memory"] = (peak_memory(palconv, "-f", name, words, palette),
                                   peak_memory(unpalconv, "-f", name, palette, back))
        os.unlink(palette)
    return figures


def print_formats(args, f):
    for name in ["gpl", "hex"]:
        (there, there_floor), (back, back_floor) = f[name, "write"], f[name, "read"]
        print(f"| {name}, 64 MiB of colour words to {f[name, 'size'] / MIB:.0f} MiB: palconv / I/O floor "
              f"(median of {args.pairs} alternating pairs) | {there * 1000:.0f} ms / {there_floor * 1000:.0f} ms = "
              f"{there / there_floor:.2f} |")
        print(f"| {name}, back to 64 MiB of colour words: unpalconv / I/O floor (median of {args.pairs} "
              f"alternating pairs) | {back * 1000:.0f} ms / {back_floor * 1000:.0f} ms = {back / back_floor:.2f} |")
        print(f"| {name}, peak memory there / back | {f[name, 'memory'][0]} KiB / {f[name, 'memory'][1]} KiB |")


def measure_png(d, unpalconv):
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
        figures[what] = (len(picture), peak_memory(unpalconv, str(path), str(d / "words.bin"), status=status))
    return figures


def print_png(figures):
    for what, (size, memory) in figures.items():
        print(f"| unpalconv, peak memory on a PNG picture: {what} ({size} bytes) | {memory} KiB |")


def machine():
    """The processor's model name, its core count and the system."""
    model = platform.processor() or platform.machine()
    try:
        for line in Path("/proc/cpuinfo").read_text().splitlines():
            if line.startswith("model name"):
                model = line.split(":", 1)[1].strip()
                break
    except OSError:
        pass
    system = platform.system()
    try:
        release = dict(line.split("=", 1) for line in Path("/etc/os-release").read_text().splitlines() if "=" in line)
        system = release.get("PRETTY_NAME", system).strip('"')
    except OSError:
        pass
    return f"{model}, {os.cpu_count()} cores, {system}"


if __name__ == "__main__":
    main()
