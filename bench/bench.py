#!/usr/bin/env python3
"""Measures palconv side by side with what it is held against.

python3 bench/bench.py [MODE] [--build DIR] [--pin CPU]: MODE is all (the
default: every row of the README's table), throughput (the large inputs
and the instruction counts), formats (the text formats and Adobe's
swatches there and back),
startup (the small inputs, where start-up is all there is), find
(palfind's scan, searches and speed, as bench/find.py says), frames (how
deep palconv's write sits, as bench/frames.py) or web (the page and its
module, as bench/web.py, with its options after the mode). --build takes a
release build as it is; without it the release preset is built first.

The throughput and formats rows make their inputs in a memory-backed
directory (/dev/shm, or the temporary directory where that is missing: the
heading names the file system that held them), and run, alternating so
that the machine's drift hits both sides alike:
  - palconv and the I/O floor (block reads, writes of as many bytes from a
    ready buffer, no computation) on a large random input;
  - the straightforward per-word conversion on the same input;
  - unpalconv against the I/O floor of its own output on a large palette;
  - palconv writing each text palette and swatch file, and unpalconv
    reading it back, each against the I/O floor, and unpalconv reading GIMP
    lines of unaligned numbers against aligned ones, as
    bench/text_formats.py says;
then count instructions per colour word and per palette entry with
callgrind, for the programs and for their builds with only the portable
loop, and have the kernel report peak memory for a large and a small input.
unpalconv's peak memory on hostile PNG pictures is bench/png_memory.py's.
The start-up rows run on a disk, as bench/startup.py says. Prints the
table in Markdown, with the machine and the date.
"""

import argparse
import datetime
import os
import re
import shutil
import subprocess
import sys
import tempfile
from pathlib import Path

# The source tree keeps no compiled copies of the benchmark's modules.
sys.dont_write_bytecode = True
import png_memory
import startup
import text_formats
from common import MIB, alternate, file_system_of, machine, peak_memory, release_build, run, write_random

THROUGHPUT_HELPERS = ["bench/io_floor", "bench/per_word", "bench/peak_memory", "bench/palconv_portable",
                      "bench/unpalconv_portable"]


def instructions(program, source, output):
    result = subprocess.run(
        ["valgrind", "--tool=callgrind", "--vgdb=no", "--callgrind-out-file=/dev/null", program, source, output],
        capture_output=True, text=True, check=True)
    return int(re.search(r"Collected : (\d+)", result.stderr).group(1))


def scratch_directory():
    shm = Path("/dev/shm")
    if shm.is_dir() and os.access(shm, os.W_OK):
        return tempfile.TemporaryDirectory(prefix="palconv-bench-", dir=shm)
    print("warning: /dev/shm is not available; timing on disk", file=sys.stderr)
    return tempfile.TemporaryDirectory(prefix="palconv-bench-")


def parse_arguments():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[1])
    parser.add_argument("mode", nargs="?", default="all",
                        choices=["all", "throughput", "formats", "startup", "frames", "png", "web", "find"])
    parser.add_argument("--build", help="the release build to measure, used as it is")
    parser.add_argument("--mib", type=int, default=256, help="size of the large input in MiB")
    parser.add_argument("--pairs", type=int, default=9, help="alternating pairs on the large inputs")
    parser.add_argument("--start-up-pairs", type=int, default=100, help="alternating pairs on the small inputs")
    parser.add_argument("--disk", help="a directory on a disk for the start-up rows (default: the build's)")
    parser.add_argument("--seed", type=int, default=90210, help="the find mode's corpus seed")
    parser.add_argument("--pin", type=int, metavar="CPU",
                        help="run everything on this processor alone, as taskset -c CPU would (the start-up "
                             "rows always run on one: this one, or the last this process may use)")
    parser.add_argument("--formats-only", action="store_const", dest="mode", const="formats",
                        help="the same as the formats mode")
    parser.add_argument("--start-up-only", action="store_const", dest="mode", const="startup",
                        help="the same as the startup mode")
    parser.add_argument("--png-only", action="store_const", dest="mode", const="png",
                        help="the same as the png mode")
    args, rest = parser.parse_known_args()
    if rest and args.mode != "web":
        parser.error(f"unrecognized arguments: {' '.join(rest)}")
    return args, rest


def main():
    args, rest = parse_arguments()
    if args.mode == "frames":
        import frames
        sys.exit(frames.main(["--build", args.build] if args.build else []))
    if args.mode == "web":
        import web
        sys.exit(web.main(rest))
    if args.pin is not None:
        os.sched_setaffinity(0, {args.pin})
    build = release_build(args.build)
    if args.mode != "startup":
        missing = [name for name in THROUGHPUT_HELPERS if not (build / name).is_file()]
        if missing:
            sys.exit(f"{build} lacks {', '.join(missing)}: build it with the release preset")
    figures = {}
    if args.mode in ("all", "throughput", "formats"):
        with scratch_directory() as directory:
            d = Path(directory)
            figures["storage"] = file_system_of(d)
            if args.mode != "formats":
                figures["large"] = measure_large(args, build, d)
            if args.mode != "throughput":
                figures["formats"] = text_formats.measure(args, build, d)
    if args.mode in ("all", "find"):
        import find
        with scratch_directory() as directory:
            figures["find"] = find.measure(args, build, Path(directory))
    if args.mode in ("all", "png"):
        with scratch_directory() as directory:
            figures["png"] = png_memory.measure_png(build, Path(directory))
    if args.mode in ("all", "startup"):
        cpu = args.pin if args.pin is not None else startup.default_cpu()
        place = Path(args.disk).resolve() if args.disk else build
        figures["start_up_storage"], figures["start_up"] = startup.measure(build, args.start_up_pairs, place, cpu)
        figures["cpu"] = cpu
    print_table(args, figures)


def print_table(args, figures):
    mode = "" if args.mode == "all" else f" {args.mode}"
    where = [f"inputs on {figures['storage']}"] if "storage" in figures else []
    if args.pin is not None:
        where.append(f"pinned to processor {args.pin}")
    if "start_up" in figures:
        where.append(startup.heading(figures["start_up_storage"], figures["start_up"], figures["cpu"]))
    print(f"`python3 bench/bench.py{mode}` on {machine()}, {datetime.date.today().isoformat()}, "
          f"{'; '.join(where)}:")
    print()
    sized = f" ({args.mib} MiB random input unless said)" if "large" in figures else ""
    print(f"| measure{sized} | figure |")
    print("|---|---|")
    if "large" in figures:
        print_large(args, figures["large"])
    if "formats" in figures:
        text_formats.print_rows(args, figures["formats"])
    if "find" in figures:
        import find
        find.print_rows(args, figures["find"])
    if "png" in figures:
        png_memory.print_png(figures["png"])
    if "start_up" in figures:
        startup.print_rows(figures["start_up"], args.start_up_pairs)


def measure_large(args, build, d):
    """The figures on the large inputs, by name."""
    palconv, unpalconv = str(build / "palconv"), str(build / "unpalconv")
    floor = str(build / "bench" / "io_floor")
    inputs = {"large.bin": args.mib * MIB, "large.pal": args.mib * MIB // 3 * 3, "4MiB.bin": 4 * MIB,
              "1KiB.bin": 1024, "4MiB.pal": 4 * MIB // 3 * 3, "1KiB.pal": 1023}
    for name, size in inputs.items():
        write_random(d / name, size)
    large, large_palette, out = str(d / "large.bin"), str(d / "large.pal"), str(d / "out")
    run([palconv, large, out])
    figures = {}
    figures["palconv"], figures["floor"] = alternate([[palconv, large, out], [floor, large, out]], args.pairs)
    figures["per_word"], = alternate([[str(build / "bench" / "per_word"), large, out]], 3)
    run([unpalconv, large_palette, out])
    figures["back"], figures["back_floor"] = alternate([[unpalconv, large_palette, out],
                                                        [floor, "--back", large_palette, out]], args.pairs)
    figures["memory_large"] = peak_memory(build, palconv, large, out)
    figures["memory_small"] = peak_memory(build, palconv, str(d / "1KiB.bin"), out)

    def instructions_each(program, kind, each):
        """Instructions per word or entry: the difference between the 4 MiB
        input and the 1 KiB one, over the difference in words or entries."""
        if not shutil.which("valgrind"):
            return float("nan")
        large_size, small_size = inputs["4MiB" + kind], inputs["1KiB" + kind]
        return (instructions(program, str(d / ("4MiB" + kind)), out)
                - instructions(program, str(d / ("1KiB" + kind)), out)) / ((large_size - small_size) / each)

    figures["instructions"] = instructions_each(palconv, ".bin", 2)
    figures["instructions_portable"] = instructions_each(str(build / "bench" / "palconv_portable"), ".bin", 2)
    figures["instructions_back"] = instructions_each(unpalconv, ".pal", 3)
    figures["instructions_back_portable"] = instructions_each(str(build / "bench" / "unpalconv_portable"),
                                                              ".pal", 3)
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
    print(f"| unpalconv, instructions per palette entry (callgrind, 4 MiB less 1 KiB of palette) | "
          f"{f['instructions_back']:.2f} (portable loop: {f['instructions_back_portable']:.2f}) |")


if __name__ == "__main__":
    main()
