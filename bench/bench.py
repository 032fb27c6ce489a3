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
  - palconv writing each text palette (a GIMP palette, a hex list and a
    Paint.NET palette of 64 MiB of colour words, a JASC palette of the
    65,535 it holds), each against the I/O floor for as many output bytes,
    and unpalconv reading them back against the floor for reading them;
  - unpalconv reading 60 MB of GIMP palette lines of unaligned numbers
    ("1 2 3") against as many bytes of aligned ones ("  1   2   3");
then counts instructions per colour word with callgrind, for palconv and for
a palconv with only the portable loop, and has the kernel report peak
memory for a large and a small input. Prints the README's table in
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
from pathlib import Path

ROOT = Path(__file__).resolve().parent.parent
BUILD = ROOT / "build" / "release"
MIB = 1 << 20
# The most entries a JASC palette holds.
JASC_ENTRIES = 65535
# The text formats, each with its input's name, its size in words, and the
# alternating pairs it takes: a JASC palette is small enough that start-up
# is much of it, and needs more pairs for a steady median.
TEXT_FORMATS = {"gpl": ("64MiB", 32 * MIB, 1), "hex": ("64MiB", 32 * MIB, 1),
                "paintnet": ("64MiB", 32 * MIB, 1), "jasc": ("jasc", JASC_ENTRIES, 25)}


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


def peak_memory(*command):
    """Peak resident memory of `command` in KiB, the largest of three runs."""
    helper = str(BUILD / "bench" / "peak_memory")
    return max(int(subprocess.run([helper, *command], capture_output=True, text=True,
                                  check=True).stdout) for _ in range(3))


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
                        help="measure only the text palettes' ways there and back")
    parser.add_argument("--start-up-only", action="store_true",
                        help="measure only the small inputs, where start-up is all there is")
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
        inputs = {"128B": 128, "384B.pal": 384, "64MiB": 64 * MIB, "jasc": 2 * JASC_ENTRIES}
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
    """For each text format: palconv writing it from random colour words and
    unpalconv reading it back, each against the I/O floor for the same bytes
    in and out."""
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
        figures[name, "memory"] = (peak_memory(palconv, "-f", name, words, palette),
                                   peak_memory(unpalconv, "-f", name, palette, back))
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


def print_formats(args, f):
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
