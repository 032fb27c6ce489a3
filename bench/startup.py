"""Start-up: palconv on a 128-byte input and unpalconv on a 384-byte
palette, each against the minimal static C converter (bench/minimal.c),
which does the same work the same way: the output written through a new
file in the output's directory, that file and the directory made durable.

Both sides are copies installed side by side in one directory on a disk
file system (not tmpfs, where fsync costs nothing), with the inputs and
outputs; everything runs on one processor; every timed run replaces the
output that the run before it left, as a batch script run again does; and
each figure is the median, over alternating pairs, of one pair's ratio, so
that the drift of the machine and of the disk hits both sides of a pair
alike."""

import os
import shutil
import statistics
import sys
import tempfile
from pathlib import Path

from common import file_system_of, is_static, run, write_random

GOAL = 1.10
WARM_UP_RUNS = 5
MEMORY_FILE_SYSTEMS = {"tmpfs", "ramfs"}


def install(build, directory):
    """Copies of the three programs in `directory`, by name."""
    installed = {}
    for name in ["palconv", "unpalconv", "bench/minimal"]:
        copy = directory / Path(name).name
        shutil.copyfile(build / name, copy)
        os.chmod(copy, 0o755)
        installed[copy.name] = str(copy)
    return installed


def pair_ratios(ours, minimal, pairs):
    """The median of `pairs` ratios ours / minimal, each of one pair of runs,
    with the median times and the quartiles of the ratios. The side that runs
    first takes turns, so that neither always runs on what the other just
    left in the caches and the disk's queue."""
    ratios, our_times, minimal_times = [], [], []
    for i in range(pairs):
        if i % 2 == 0:
            ours_took, minimal_took = run(ours), run(minimal)
        else:
            minimal_took, ours_took = run(minimal), run(ours)
        our_times.append(ours_took)
        minimal_times.append(minimal_took)
        ratios.append(ours_took / minimal_took)
    quartiles = statistics.quantiles(ratios, n=4)
    return {"ratio": statistics.median(ratios), "ours": statistics.median(our_times),
            "minimal": statistics.median(minimal_times), "quartiles": (quartiles[0], quartiles[2])}


def measure(build, pairs, place, cpu):
    """The start-up figures, by program, and the file system they were
    measured on; run on processor `cpu` alone, in a fresh directory under
    `place`."""
    storage = file_system_of(place)
    if storage in MEMORY_FILE_SYSTEMS:
        sys.exit(f"{place} is on {storage}; start-up is measured on a disk: give --disk a directory on one")
    before = os.sched_getaffinity(0)
    os.sched_setaffinity(0, {cpu})
    try:
        with tempfile.TemporaryDirectory(prefix="palconv-start-up-", dir=place) as directory:
            d = Path(directory)
            programs = install(build, d)
            write_random(d / "words.bin", 128)
            write_random(d / "palette.pal", 384)
            cases = {
                "palconv": ([programs["palconv"], str(d / "words.bin"), str(d / "ours.pal")],
                            [programs["minimal"], str(d / "words.bin"), str(d / "minimal.pal")]),
                "unpalconv": ([programs["unpalconv"], str(d / "palette.pal"), str(d / "ours.bin")],
                              [programs["minimal"], "--back", str(d / "palette.pal"), str(d / "minimal.bin")]),
            }
            for commands in cases.values():
                for command in commands * WARM_UP_RUNS:
                    run(command)
            figures = {name: pair_ratios(ours, minimal, pairs) for name, (ours, minimal) in cases.items()}
    finally:
        os.sched_setaffinity(0, before)
    figures["static"] = is_static(build / "palconv") and is_static(build / "unpalconv")
    return storage, figures


def default_cpu():
    """The last processor this process may run on."""
    return max(os.sched_getaffinity(0))


def heading(storage, figures, cpu):
    linked = "static" if figures["static"] else "NOT static (start-up is measured on the release preset's)"
    return (f"start-up: copies on {storage}, outputs written and synced there, pinned to processor {cpu}, "
            f"palconv and unpalconv {linked}")


def print_rows(figures, pairs):
    inputs = {"palconv": "128-byte input", "unpalconv": "384-byte palette"}
    for name, what in inputs.items():
        f = figures[name]
        low, high = f["quartiles"]
        verdict = "within" if f["ratio"] <= GOAL else "over"
        print(f"| start-up, {what}: {name} / minimal static C converter (median of {pairs} alternating "
              f"pair ratios; median times {f['ours'] * 1000:.3f} ms / {f['minimal'] * 1000:.3f} ms) | "
              f"{f['ratio']:.2f}, {verdict} the goal of {GOAL:.2f} (middle half of the pairs {low:.2f} to "
              f"{high:.2f}) |")
