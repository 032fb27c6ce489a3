"""What the benchmark's measures share: the build they time, how a command
is run and timed, where their files live, and the machine they ran on."""

import os
import platform
import re
import statistics
import struct
import subprocess
import sys
import time
from pathlib import Path

ROOT = Path(__file__).resolve().parent.parent
MIB = 1 << 20


def release_build(build):
    """The directory of the build to measure: `build` as given, or, where it
    is None, the release preset's, built now. Exits where a program the
    measures run is missing from it."""
    if build is None:
        subprocess.run(["cmake", "--workflow", "--preset", "release"], cwd=ROOT, check=True,
                       stdout=subprocess.DEVNULL)
        build = ROOT / "build" / "release"
    build = Path(build).resolve()
    wanted = ["palconv", "unpalconv", "palfind", "bench/minimal"]
    missing = [name for name in wanted if not (build / name).is_file()]
    if missing:
        sys.exit(f"{build} lacks {', '.join(missing)}: build it with the release preset "
                 "(PALCONV_BENCH=ON), or leave out --build")
    return build


def run(command, findings=False):
    """Runs `command` to its end; returns its wall time in seconds. With
    `findings`, what it prints goes nowhere, and a status of 1 (nothing
    found) is a run like any other."""
    actions = [(os.POSIX_SPAWN_OPEN, 1, os.devnull, os.O_WRONLY, 0)] if findings else []
    start = time.perf_counter()
    pid = os.posix_spawn(command[0], command, os.environ, file_actions=actions)
    _, status = os.waitpid(pid, 0)
    elapsed = time.perf_counter() - start
    if os.waitstatus_to_exitcode(status) not in ((0, 1) if findings else (0,)):
        sys.exit(f"failed: {' '.join(map(str, command))}")
    return elapsed


def is_static(program):
    """Whether the ELF file `program` names no dynamic loader (has no
    PT_INTERP segment); False for anything that is not a 64-bit
    little-endian ELF file."""
    with open(program, "rb") as f:
        head = f.read(64)
        if len(head) < 64 or head[:4] != b"\x7fELF" or head[4] != 2 or head[5] != 1:
            return False
        offset, = struct.unpack_from("<Q", head, 32)
        size, count = struct.unpack_from("<HH", head, 54)
        f.seek(offset)
        table = f.read(size * count)
    return all(struct.unpack_from("<I", table, i * size)[0] != 3 for i in range(count))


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


def write_random(path, size):
    """Writes `size` random bytes to `path` and makes them durable, so that
    no later fsync in a timed run pays for them."""
    with open(path, "wb") as f:
        for offset in range(0, size, MIB):
            f.write(os.urandom(min(MIB, size - offset)))
        f.flush()
        os.fsync(f.fileno())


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


def alternate(commands, rounds, findings=False):
    """Median wall time of each command over `rounds` alternating runs, run
    as run() has it."""
    times = [[] for _ in commands]
    for _ in range(rounds):
        for command, series in zip(commands, times):
            series.append(run(command, findings))
    return [statistics.median(series) for series in times]


def peak_memory(build, *command):
    """Peak resident memory of `command` in KiB, the largest of three runs."""
    helper = str(build / "bench" / "peak_memory")
    return max(int(subprocess.run([helper, *command], capture_output=True, text=True,
                                  check=True).stdout) for _ in range(3))
