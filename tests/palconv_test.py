#!/usr/bin/env python3
"""End-to-end cases for palconv.

Each case runs the built program as a user would, in a fresh empty
directory, and checks the bytes it leaves there, its standard output, its
standard error and its exit status. `--list` prints the case names; ctest runs
each with `--case NAME`.

The program is run through the command prefix in PALCONV_PREFIX when that is
set (for example "valgrind -q --error-exitcode=99"), and through the
`--emulator` given by the build (wine, for the Windows program).
"""

import argparse
import os
import random
import resource
import shlex
import signal
import stat
import subprocess
import sys
import tempfile
import time
from pathlib import Path

SKIPPED = 77
TIMEOUT = 120

LEVELS = bytes.fromhex("00 00 20 20 4A 4A 6A 6A 94 94 BD BD DE DE FF FF")
PALETTE_SIZE = 256 * 3


def palette_of(data):
    """The palette for `data`, worked out word by word from the level table."""
    if len(data) % 2:
        data += b"\0"
    out = bytearray()
    for i in range(0, len(data), 2):
        word = data[i] + 256 * data[i + 1]
        for field in range(3):
            out.append(LEVELS[(word >> (4 * field)) % 16])
    return bytes(out) + bytes(max(0, PALETTE_SIZE - len(out)))


def random_bytes(count, seed):
    return random.Random(seed).randbytes(count)


class Failure(Exception):
    pass


def check(condition, what):
    if not condition:
        raise Failure(what)


def check_equal(actual, expected, what):
    if actual != expected:
        raise Failure(f"{what}:\n  expected {expected!r}\n  actual   {actual!r}")


class Program:
    """The program under test and how to start it."""

    def __init__(self, path, emulator, windows, version):
        prefix = shlex.split(os.environ.get("PALCONV_PREFIX", ""))
        self.command = prefix + emulator + [path]
        self.windows = windows
        self.version = version

    def text(self, *lines):
        """Lines as the program prints them on its platform."""
        end = "\r\n" if self.windows else "\n"
        return "".join(line + end for line in lines).encode()

    def usage(self):
        return self.text(
            "  Usage:",
            "    .exe input.bin output.pal",
            "",
            f"  palconv {self.version}: colour words to a 256-entry RGB palette",
            "  last update 25.08.10",
        )

    def failure(self, message):
        return self.text(message) + self.usage()

    def start(self, args, cwd, **options):
        return subprocess.Popen(
            self.command + [os.fsencode(a) for a in args],
            cwd=cwd,
            stdin=subprocess.DEVNULL,
            stdout=subprocess.PIPE,
            stderr=subprocess.PIPE,
            **options,
        )

    def run(self, args, cwd, **options):
        process = self.start(args, cwd, **options)
        stdout, stderr = process.communicate(timeout=TIMEOUT)
        return process.returncode, stdout, stderr


class Case:
    """One fresh directory and the program to run in it."""

    def __init__(self, program, directory):
        self.program = program
        self.dir = Path(directory)

    def write(self, name, data):
        (self.dir / name).write_bytes(data)

    def read(self, name):
        return (self.dir / name).read_bytes()

    def listing(self):
        return sorted(p.name for p in self.dir.iterdir())

    def run(self, *args, **options):
        return self.program.run(list(args), self.dir, **options)

    def expect(self, args, status, stdout, files, **options):
        """Runs the program and checks all it shows: status, both streams and
        the names left in the directory."""
        actual_status, actual_stdout, stderr = self.run(*args, **options)
        check_equal(actual_stdout, stdout, f"standard output of {args}")
        check_equal(stderr, b"", f"standard error of {args}")
        check_equal(actual_status, status, f"exit status of {args}")
        check_equal(self.listing(), sorted(files), f"files after {args}")


CASES = {}


def case(posix_only=False):
    def register(function):
        CASES[function.__name__] = (function, posix_only)
        return function

    return register


@case()
def wrong_argument_count(t):
    # "--help" and "-x" are paths like any other: only the count matters.
    t.write("in.bin", b"\x21\x03")
    t.write("out.pal", b"old")
    for args in [[], ["in.bin"], ["--help"], ["in.bin", "out.pal", "extra"],
                 ["in.bin", "new.pal", "-x"]]:
        t.expect(args, 2, t.program.usage(), ["in.bin", "out.pal"])
        check_equal(t.read("out.pal"), b"old", "output after wrong argument count")


@case()
def converts_words(t):
    # Expected entries follow the level table: 0,1->00 2,3->20 4,5->4A
    # 6,7->6A 8,9->94 10,11->BD 12,13->DE 14,15->FF.
    cases = [
        ("empty", b"", b""),
        ("every field 14", b"\xEE\x0E", b"\xFF\xFF\xFF"),
        ("fields 1, 2, 3", b"\x21\x03", b"\x00\x20\x20"),
        ("every field 15 is the brightest level", b"\xFF\x0F", b"\xFF\xFF\xFF"),
        ("top nibble ignored", b"\x00\xF0", b"\x00\x00\x00"),
        ("lone byte has a zero high byte", b"\x98", b"\x94\x94\x00"),
        ("trailing byte ignores the word before it", b"\x00\x0F\xCA",
         b"\x00\x00\xFF" + b"\xBD\xDE\x00"),
        ("fields 4..9", b"\x54\x06\x87\x09", b"\x4A\x4A\x6A" + b"\x6A\x94\x94"),
        # A text-mode read would turn CR LF into LF and stop at Ctrl-Z.
        ("line ends and Ctrl-Z read as bytes", b"\x0D\x0A\x1A\x0D",
         b"\xDE\x00\xBD" + b"\xBD\x00\xDE"),
    ]
    for name, data, entries in cases:
        t.write("in.bin", data)
        t.expect(["in.bin", "out.pal"], 0, b"", ["in.bin", "out.pal"])
        expected = entries + bytes(PALETTE_SIZE - len(entries))
        check_equal(t.read("out.pal"), expected, name)


@case()
def palette_size(t):
    # Fewer than 256 words are padded to 768 bytes; more are all kept.
    for words in [1, 64, 255, 256, 257, 300, 5000]:
        data = random_bytes(2 * words, words)
        t.write("in.bin", data)
        t.expect(["in.bin", "out.pal"], 0, b"", ["in.bin", "out.pal"])
        palette = t.read("out.pal")
        check_equal(len(palette), max(PALETTE_SIZE, 3 * words), f"size for {words} words")
        check_equal(palette, palette_of(data), f"palette for {words} words")


@case()
def converts_example(t):
    examples = Path(__file__).resolve().parent.parent / "examples"
    t.write("card.bin", (examples / "testcard.bin").read_bytes())
    t.expect(["card.bin", "card.pal"], 0, b"", ["card.bin", "card.pal"])
    check_equal(t.read("card.pal"), (examples / "testcard.pal").read_bytes(), "example palette")


@case()
def replaces_existing_output(t):
    t.write("in.bin", b"\x21\x03")
    t.write("out.pal", b"\x55" * 5000)
    t.expect(["in.bin", "out.pal"], 0, b"", ["in.bin", "out.pal"])
    check_equal(t.read("out.pal"), palette_of(b"\x21\x03"), "replaced output")


@case(posix_only=True)
def replaces_symbolic_link_not_its_target(t):
    t.write("in.bin", b"\x21\x03")
    t.write("target.pal", b"keep me")
    os.symlink("target.pal", t.dir / "out.pal")
    t.expect(["in.bin", "out.pal"], 0, b"", ["in.bin", "out.pal", "target.pal"])
    check(not (t.dir / "out.pal").is_symlink(), "output is still a symbolic link")
    check_equal(t.read("out.pal"), palette_of(b"\x21\x03"), "new output")
    check_equal(t.read("target.pal"), b"keep me", "link target")


@case(posix_only=True)
def new_output_has_default_permissions(t):
    t.write("in.bin", b"\x21\x03")
    for umask, mode in [(0o022, 0o644), (0o077, 0o600), (0o000, 0o666)]:
        t.expect(["in.bin", "out.pal"], 0, b"", ["in.bin", "out.pal"],
                 preexec_fn=lambda u=umask: os.umask(u))
        check_equal(oct((t.dir / "out.pal").stat().st_mode & 0o777), oct(mode),
                    f"mode under umask {umask:03o}")


@case()
def writes_into_the_null_device(t):
    t.write("in.bin", b"\x21\x03")
    null = "NUL" if t.program.windows else "/dev/null"
    t.expect(["in.bin", null], 0, b"", ["in.bin"])
    if not t.program.windows:
        check(stat.S_ISCHR(os.stat(null).st_mode), "/dev/null is no longer a device")


@case(posix_only=True)
def writes_into_devices_and_fifos(t):
    # What cannot be replaced is written into, and stays what it was.
    data = random_bytes(1001, 5)
    t.write("in.bin", data)
    t.expect(["in.bin", "/dev/stdout"], 0, palette_of(data), ["in.bin"])
    t.expect(["in.bin", "/dev/full"], 1, t.program.failure('Can\'t write "/dev/full"'), ["in.bin"])
    check(stat.S_ISCHR(os.stat("/dev/full").st_mode), "/dev/full is no longer a device")
    os.mkfifo(t.dir / "out.fifo")
    process = t.program.start(["in.bin", "out.fifo"], t.dir)
    with open(t.dir / "out.fifo", "rb") as fifo:
        received = fifo.read()
    stdout, stderr = process.communicate(timeout=TIMEOUT)
    check_equal((process.returncode, stdout, stderr), (0, b"", b""), "run into a FIFO")
    check_equal(received, palette_of(data), "palette read from a FIFO")
    check_equal(t.listing(), ["in.bin", "out.fifo"], "files after a run into a FIFO")


@case()
def paths_are_taken_as_given(t):
    # Leading dashes, spaces and any Unicode are parts of a path.
    names = ["-in.bin", "my colours.bin", "café.bin", "палитра.bin", "調色板.bin", "🎨.bin"]
    for name in names:
        data = name.encode()
        t.write(name, data)
        output = name.replace(".bin", ".pal")
        t.expect([name, output], 0, b"", [name, output])
        check_equal(t.read(output), palette_of(data), f"palette from {name}")
        (t.dir / name).unlink()
        (t.dir / output).unlink()


@case()
def missing_input(t):
    t.write("out.pal", b"old")
    for name in ["missing.bin", "no such dir/missing colours.bin", "ёлка.bin"]:
        t.expect([name, "out.pal"], 1, t.program.failure(f'Can\'t open "{name}"'), ["out.pal"])
        check_equal(t.read("out.pal"), b"old", "output after missing input")


@case()
def output_cannot_be_created(t):
    t.write("in.bin", b"\x21\x03")
    (t.dir / "a dir").mkdir()
    for name in ["missing dir/out.pal", "a dir", "ü/out.pal"]:
        t.expect(["in.bin", name], 1, t.program.failure(f'Cant open "{name}"'),
                 ["a dir", "in.bin"])
    check_equal(list((t.dir / "a dir").iterdir()), [], "directory given as output")


@case()
def directory_as_input(t):
    # On Linux a directory opens but cannot be read; on Windows it cannot be
    # opened at all.
    (t.dir / "colours").mkdir()
    t.write("out.pal", b"old")
    message = 'Can\'t open "colours"' if t.program.windows else 'Can\'t read "colours"'
    t.expect(["colours", "out.pal"], 1, t.program.failure(message), ["colours", "out.pal"])
    check_equal(t.read("out.pal"), b"old", "output after read error")


def limit_file_size(limit, ignore_signal):
    def set_limit():
        if ignore_signal:
            signal.signal(signal.SIGXFSZ, signal.SIG_IGN)
        resource.setrlimit(resource.RLIMIT_FSIZE, (limit, limit))

    return set_limit


@case(posix_only=True)
def write_failure(t):
    # Fails in the padding of a short palette and in the middle of a long one.
    # Where the file-size signal is not ignored, it ends the run instead.
    cant_write = t.program.failure('Can\'t write "out.pal"')
    for data, limit, ignore_signal, status, stdout in [
        (b"\x21\x03", 100, True, 1, cant_write),
        (random_bytes(1 << 20, 1), 1 << 16, True, 1, cant_write),
        (random_bytes(1 << 20, 1), 1 << 16, False, -signal.SIGXFSZ, b""),
    ]:
        t.write("in.bin", data)
        t.write("out.pal", b"old")
        t.expect(["in.bin", "out.pal"], status, stdout, ["in.bin", "out.pal"],
                 preexec_fn=limit_file_size(limit, ignore_signal))
        check_equal(t.read("out.pal"), b"old", "output after write failure")


def same_file_spellings(t):
    """Pairs of paths that both name data.bin, with the links they need made."""
    spellings = [("data.bin", "data.bin"), ("data.bin", "./data.bin"),
                 ("data.bin", str(t.dir / "data.bin")), ("sub/../data.bin", "data.bin")]
    if t.program.windows:
        spellings += [("data.bin", "DATA.BIN"), ("sub\\..\\data.bin", "sub/../Data.Bin")]
    else:
        os.link(t.dir / "data.bin", t.dir / "hard.bin")
        os.symlink("data.bin", t.dir / "soft.bin")
        spellings += [("data.bin", "hard.bin"), ("data.bin", "soft.bin"), ("soft.bin", "data.bin")]
    return spellings


@case()
def same_file_is_refused(t):
    data = random_bytes(1000, 2)
    t.write("data.bin", data)
    (t.dir / "sub").mkdir()
    spellings = same_file_spellings(t)
    files = t.listing()
    for input_name, output_name in spellings:
        message = f'Can\'t use "{output_name}" as both input and output'
        t.expect([input_name, output_name], 1, t.program.failure(message), files)
        check_equal(t.read("data.bin"), data, f"file after {input_name} {output_name}")


@case(posix_only=True)
def fifo_input(t):
    data = random_bytes(300001, 3)
    os.mkfifo(t.dir / "in.fifo")
    process = t.program.start(["in.fifo", "out.pal"], t.dir)
    with open(t.dir / "in.fifo", "wb") as fifo:
        for i in range(0, len(data), 4096):
            fifo.write(data[i:i + 4096])
    stdout, stderr = process.communicate(timeout=TIMEOUT)
    check_equal((process.returncode, stdout, stderr), (0, b"", b""), "run from a FIFO")
    check_equal(t.read("out.pal"), palette_of(data), "palette from a FIFO")
    check_equal(t.listing(), ["in.fifo", "out.pal"], "files after a FIFO run")


def wait_for_temporary_file(t, old_files):
    deadline = time.monotonic() + TIMEOUT
    while time.monotonic() < deadline:
        if len(t.listing()) > len(old_files):
            return
        time.sleep(0.01)
    raise Failure("no temporary file appeared")


@case(posix_only=True)
def killed_while_reading(t):
    # The input never ends; whatever stops the run, the old output survives,
    # and a run that is asked to stop also leaves nothing behind.
    for sig, leaves_temporary in [(signal.SIGTERM, False), (signal.SIGINT, False),
                                  (signal.SIGHUP, False), (signal.SIGKILL, True)]:
        for name in t.listing():
            (t.dir / name).unlink()
        os.mkfifo(t.dir / "in.fifo")
        t.write("out.pal", b"old")
        process = t.program.start(["in.fifo", "out.pal"], t.dir)
        with open(t.dir / "in.fifo", "wb") as fifo:
            fifo.write(random_bytes(100000, 4))
            fifo.flush()
            wait_for_temporary_file(t, ["in.fifo", "out.pal"])
            process.send_signal(sig)
            process.communicate(timeout=TIMEOUT)
        check_equal(process.returncode, -sig, f"status after {sig.name}")
        check_equal(t.read("out.pal"), b"old", f"output after {sig.name}")
        check_equal(len(t.listing()), 3 if leaves_temporary else 2, f"files after {sig.name}")


@case()
def concurrent_runs_leave_one_whole_palette(t):
    inputs = [random_bytes(1 << 19, 10 + i) for i in range(8)]
    for i, data in enumerate(inputs):
        t.write(f"in{i}.bin", data)
    processes = [t.program.start([f"in{i}.bin", "out.pal"], t.dir) for i in range(len(inputs))]
    for process in processes:
        stdout, stderr = process.communicate(timeout=TIMEOUT)
        check_equal((process.returncode, stdout, stderr), (0, b"", b""), "concurrent run")
    check(t.read("out.pal") in [palette_of(data) for data in inputs], "output is not one whole palette")
    check_equal(len(t.listing()), len(inputs) + 1, "files after concurrent runs")


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--list", action="store_true", help="print the case names")
    parser.add_argument("--case", help="the case to run")
    parser.add_argument("--emulator", default="", help="command that runs the program, ';'-separated")
    parser.add_argument("--windows", action="store_true", help="the program is a Windows program")
    parser.add_argument("--version", default="", help="the version the usage text names")
    parser.add_argument("program", nargs="?")
    args = parser.parse_args()
    if args.list:
        print(";".join(CASES), end="")
        return 0
    function, posix_only = CASES[args.case]
    if posix_only and args.windows:
        print(f"SKIPPED {args.case}: needs POSIX (FIFOs, signals, links, file modes or limits)")
        return SKIPPED
    emulator = [part for part in args.emulator.split(";") if part]
    program = Program(os.path.abspath(args.program), emulator, args.windows, args.version)
    with tempfile.TemporaryDirectory(prefix=f"palconv-{args.case}-") as directory:
        try:
            function(Case(program, directory))
        except Failure as failure:
            print(f"FAILED {args.case}: {failure}")
            return 1
    print(f"passed {args.case}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
