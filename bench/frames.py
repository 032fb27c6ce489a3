#!/usr/bin/env python3
"""How deep palconv's write of its output sits: runs a Debug build of
palconv under gdb on a 128-byte input, stops it at its first write(2)
system call, and prints the backtrace from there up to main, how many
frames deep the system call is, and which of the project's source files
the frames are in. The goal is at most 8 frames below main, in at most 4
of the project's files.

Builds a plain Debug palconv (no sanitizer, whose interceptors would add
frames of their own) in build/frames, unless --build names a build to
take."""

import argparse
import json
import subprocess
import sys
import tempfile
from pathlib import Path

# The source tree keeps no compiled copies of the benchmark's modules.
sys.dont_write_bytecode = True
from common import ROOT

MOST_FRAMES = 8
MOST_FILES = 4
GDB_SECONDS = 120

# Run by gdb's own Python: one line of JSON, the frames from the system call
# up, or null where palconv ended without writing.
GDB_SCRIPT = """
import gdb, json
gdb.execute("set debuginfod enabled off", to_string=True)
gdb.execute("catch syscall write", to_string=True)
gdb.execute("run", to_string=True)
frames = []
try:
    frame = gdb.newest_frame()
except gdb.error:
    frame = None
while frame is not None:
    sal = frame.find_sal()
    frames.append({"function": frame.name(), "line": sal.line,
                   "file": sal.symtab.fullname() if sal.symtab else None})
    frame = frame.older()
print("FRAMES " + json.dumps(frames if frames else None))
"""


def debug_build(build):
    """The palconv to stop: `build`'s, or a Debug build's made now."""
    if build is None:
        build = ROOT / "build" / "frames"
        subprocess.run(["cmake", "-S", str(ROOT), "-B", str(build), "-G", "Ninja", "-DCMAKE_BUILD_TYPE=Debug",
                        "-DPALCONV_UNIT_TESTS=OFF"], check=True, stdout=subprocess.DEVNULL)
        subprocess.run(["cmake", "--build", str(build), "--target", "palconv"], check=True,
                       stdout=subprocess.DEVNULL)
    build = Path(build).resolve()
    cache = build / "CMakeCache.txt"
    if cache.is_file() and "CMAKE_BUILD_TYPE:STRING=Debug" not in cache.read_text():
        print(f"warning: {build} is not a Debug build; inlining hides frames", file=sys.stderr)
    return build / "palconv"


def frames_at_write(palconv):
    """The frames, innermost first, of palconv stopped at its first write(2)."""
    with tempfile.TemporaryDirectory(prefix="palconv-frames-") as directory:
        d = Path(directory)
        (d / "words.bin").write_bytes(bytes(range(128)))
        (d / "stop.py").write_text(GDB_SCRIPT)
        result = subprocess.run(["gdb", "-batch", "-nx", "-x", str(d / "stop.py"), "--args", str(palconv),
                                 "words.bin", "out.pal"], cwd=d, capture_output=True, text=True,
                                timeout=GDB_SECONDS)
    for line in result.stdout.splitlines():
        if line.startswith("FRAMES "):
            frames = json.loads(line[len("FRAMES "):])
            if frames:
                return frames
    sys.exit(f"gdb did not stop palconv at a write:\n{result.stdout}{result.stderr}")


def project_file(path):
    """`path` relative to the source tree where it lies in it, else None.
    gdb gives a path relative to where its file was compiled when it cannot
    find that file, as for the C library's: never the project's."""
    if path is None or not Path(path).is_absolute():
        return None
    try:
        return str(Path(path).resolve().relative_to(ROOT))
    except ValueError:
        return None


def report(frames):
    """Prints the backtrace up to main and the figures; returns whether they
    are within the goals."""
    names = [frame["function"] for frame in frames]
    if "main" not in names:
        sys.exit("no frame of main in the backtrace: " + ", ".join(map(str, names)))
    depth = names.index("main")
    files = []
    for number, frame in enumerate(frames[:depth + 1]):
        source = project_file(frame["file"])
        where = f"{source}:{frame['line']}" if source else (frame["file"] or "no source")
        print(f"#{number:<2} {frame['function']}  ({where})")
        if source and source not in files:
            files.append(source)
    print()
    print(f"write(2) is {depth} frames deep: frame #0 makes the system call, main is frame #{depth} "
          f"(goal: at most {MOST_FRAMES})")
    print(f"project files in the backtrace: {len(files)} (goal: at most {MOST_FILES}): {', '.join(files)}")
    return depth <= MOST_FRAMES and len(files) <= MOST_FILES


def main(argv=None):
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--build", help="a Debug build directory holding palconv, used as it is")
    args = parser.parse_args(argv)
    within = report(frames_at_write(debug_build(args.build)))
    print("within the goals" if within else "OVER the goals")
    return 0 if within else 1


if __name__ == "__main__":
    sys.exit(main())
