#!/usr/bin/env python3
"""End-to-end cases for palconv.

Each case runs the built program as a user would, in a fresh empty
directory, and checks the bytes it leaves there, its standard output, its
standard error and its exit status. `--list` prints the case names; ctest runs
each with `--case NAME`.

The program is run through the command prefix in PALCONV_PREFIX when that is
set (for example "valgrind -q --error-exitcode=99"), and through the
`--emulator` given by the build (wine, for the Windows program).

Cases that name paths in /dev run, when the harness is root, inside a private
mount namespace with a throwaway /dev, so that a faulty build can never touch
the machine's own; as any other user they run as they are, since nobody else
may change /dev. Cases that need root skip elsewhere.
"""

import argparse
import os
import random
import resource
import re
import shlex
import signal
import socket
import stat
import subprocess
import sys
import tempfile
import time
from pathlib import Path

SKIPPED = 77
TIMEOUT = 120
NOBODY = 65534
TEMPORARY_NAME = re.compile(r"\.palconv-[0-9a-f]{16}\.tmp")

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


class Skipped(Exception):
    pass


def check(condition, what):
    if not condition:
        raise Failure(what)


def check_equal(actual, expected, what):
    if actual != expected:
        raise Failure(f"{what}:\n  expected {expected!r}\n  actual   {actual!r}")


class Program:
    """The program under test and how to start it."""

    def __init__(self, path, emulator, windows, version, helpers):
        prefix = shlex.split(os.environ.get("PALCONV_PREFIX", ""))
        self.prefixed = bool(prefix or emulator)
        self.path = path
        self.emulator = emulator
        self.command = prefix + emulator + [path]
        self.windows = windows
        self.version = version
        self.helpers = Path(helpers) if helpers else None

    def helper(self, name, *args, **options):
        """Starts one of the build's Windows helper programs."""
        command = self.emulator + [str(self.helpers / f"{name}.exe"), *args]
        return subprocess.Popen(command, stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                                stderr=subprocess.PIPE, **options)

    def text(self, *lines):
        """Lines as the program prints them on its platform."""
        end = "\r\n" if self.windows else "\n"
        return "".join(line + end for line in lines).encode()

    def usage(self):
        return self.text(
            "  Usage:",
            "    .exe input.bin output.pal",
            "",
            f"  palconv {self.version}: colour words to an RGB palette",
            "  last update 25.08.10",
        )

    def failure(self, message):
        return self.text(message) + self.usage()

    def start(self, args, cwd, wrapper=(), **options):
        streams = {"stdin": subprocess.DEVNULL, "stdout": subprocess.PIPE, "stderr": subprocess.PIPE}
        streams.update(options)
        return subprocess.Popen(
            list(wrapper) + self.command + [os.fsencode(a) for a in args],
            cwd=cwd,
            **streams,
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


def case(posix_only=False, private_dev=False, root=False, windows_only=False):
    def register(function):
        CASES[function.__name__] = (function, posix_only, private_dev, root, windows_only)
        return function

    return register


def as_nobody():
    os.setgroups([])
    os.setgid(NOBODY)
    os.setuid(NOBODY)


def users(t):
    """How to run the program: as the harness's own user, and as nobody too
    where the harness is root. The directory is opened up for nobody."""
    if os.geteuid() != 0:
        return [("as the user", None)]
    t.dir.chmod(0o777)
    return [("as root", None), ("as nobody", as_nobody)]


def dev_listing():
    return sorted((e.name, stat.S_IFMT(e.stat(follow_symlinks=False).st_mode),
                   os.readlink(e.path) if e.is_symlink() else None)
                  for e in os.scandir("/dev"))


def make_private_dev():
    """Mounts a tmpfs on /dev, in this process's own mount namespace, with the
    few links and nodes the cases name."""
    subprocess.run(["mount", "-t", "tmpfs", "palconv-dev", "/dev"], check=True)
    for name, target in [("fd", "/proc/self/fd"), ("stdin", "/proc/self/fd/0"),
                         ("stdout", "/proc/self/fd/1"), ("stderr", "/proc/self/fd/2")]:
        os.symlink(target, f"/dev/{name}")
    for name, minor in [("null", 3), ("zero", 5), ("full", 7), ("urandom", 9)]:
        os.mknod(f"/dev/{name}", stat.S_IFCHR | 0o666, os.makedev(1, minor))
        os.chmod(f"/dev/{name}", 0o666)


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
        (t.dir / "out.pal").unlink(missing_ok=True)
        t.expect(["in.bin", "out.pal"], 0, b"", ["in.bin", "out.pal"],
                 preexec_fn=lambda u=umask: os.umask(u))
        check_equal(oct((t.dir / "out.pal").stat().st_mode & 0o777), oct(mode),
                    f"mode under umask {umask:03o}")


@case(posix_only=True)
def replaced_output_keeps_its_permissions(t):
    # Whatever the umask, and even where it is wider than a new file's.
    t.write("in.bin", b"\x21\x03")
    for mode, umask in [(0o600, 0o022), (0o640, 0o077), (0o604, 0o022), (0o666, 0o077), (0o400, 0o022)]:
        t.write("out.pal", b"old")
        (t.dir / "out.pal").chmod(mode)
        t.expect(["in.bin", "out.pal"], 0, b"", ["in.bin", "out.pal"],
                 preexec_fn=lambda u=umask: os.umask(u))
        check_equal(oct((t.dir / "out.pal").stat().st_mode & 0o777), oct(mode), f"mode {mode:03o} kept")
        check_equal(t.read("out.pal"), palette_of(b"\x21\x03"), f"palette over mode {mode:03o}")


@case(posix_only=True, root=True)
def replaced_output_keeps_its_owner(t):
    # Root replacing a user's file leaves it the user's.
    t.write("in.bin", b"\x21\x03")
    t.write("out.pal", b"old")
    os.chown(t.dir / "out.pal", 1234, 5678)
    t.expect(["in.bin", "out.pal"], 0, b"", ["in.bin", "out.pal"])
    status = (t.dir / "out.pal").stat()
    check_equal((status.st_uid, status.st_gid), (1234, 5678), "owner and group")


@case(private_dev=True)
def writes_into_the_null_device(t):
    t.write("in.bin", b"\x21\x03")
    null = "NUL" if t.program.windows else "/dev/null"
    t.expect(["in.bin", null], 0, b"", ["in.bin"])
    if not t.program.windows:
        check(stat.S_ISCHR(os.stat(null).st_mode), "/dev/null is no longer a device")


@case(posix_only=True, private_dev=True)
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


@case(posix_only=True, private_dev=True)
def writes_into_descriptors(t):
    # A path that names one of the caller's descriptors gets the palette in
    # that descriptor, as the caller set it up; /dev itself never changes.
    data = random_bytes(301, 6)
    palette = palette_of(data)
    t.write("in.bin", data)
    dev = dev_listing()
    for user, become in users(t):
        for output, stream, mode, old, expected in [
            ("/dev/stdout", "stdout", "wb", b"old", palette),       # > out.pal
            ("/dev/stdout", "stdout", "ab", b"old", b"old" + palette),  # >> out.pal
            ("/dev/fd/1", "stdout", "ab", b"old", b"old" + palette),
            ("/proc/self/fd/1", "stdout", "wb", b"old", palette),
            ("/dev/stderr", "stderr", "ab", b"old", b"old" + palette),  # 2>> out.pal
        ]:
            what = f"{output} {mode} {user}"
            t.write("out.pal", old)
            with open(t.dir / "out.pal", mode) as target:
                process = t.program.start(["in.bin", output], t.dir, preexec_fn=become, **{stream: target})
                captured = process.communicate(timeout=TIMEOUT)
            check_equal((process.returncode, captured), (0, (None, b"") if stream == "stdout" else (b"", None)),
                        f"status and streams of {what}")
            check_equal(t.read("out.pal"), expected, what)
            check_equal(t.listing(), ["in.bin", "out.pal"], f"files after {what}")
        reader, writer = socket.socketpair()
        with reader, writer:
            process = t.program.start(["in.bin", "/dev/stdout"], t.dir, preexec_fn=become, stdout=writer)
            writer.close()
            received = b"".join(iter(lambda: reader.recv(1 << 16), b""))
            process.communicate(timeout=TIMEOUT)
        check_equal((process.returncode, received), (0, palette), f"palette down a socket {user}")
        # A descriptor that is closed, or open only for reading, cannot be
        # written into; nothing is put in its place.
        for output, setup, stdout in [
            ("/dev/stdout", lambda: os.close(1), b""),
            ("/dev/fd/9", None, t.program.failure('Cant open "/dev/fd/9"')),
            ("/dev/stdin", None, t.program.failure('Cant open "/dev/stdin"')),
        ]:
            def prepare(setup=setup):
                if setup:
                    setup()
                if become:
                    become()
            with open(t.dir / "in.bin", "rb") as stdin:
                process = t.program.start(["in.bin", output], t.dir, preexec_fn=prepare, stdin=stdin)
                captured = process.communicate(timeout=TIMEOUT)
            check_equal((process.returncode, captured), (1, (stdout, b"")), f"{output} unusable {user}")
            check_equal(t.read("in.bin"), data, f"input after {output} {user}")
        check_equal(dev_listing(), dev, f"/dev after the runs {user}")


@case(posix_only=True, private_dev=True)
def directory_output_ends_at_once(t):
    # The input never ends, so only a run that refuses before reading ends.
    (t.dir / "dir").mkdir()
    os.symlink("dir", t.dir / "link")
    files = ["dir", "link"]
    for output in ["dir", "link", "dir/", "dir/.", "link/..", "."]:
        t.expect(["/dev/zero", output], 1, t.program.failure(f'Cant open "{output}"'), files,
                 preexec_fn=limit_file_size(1 << 24, False))
        check_equal(os.readlink(t.dir / "link"), "dir", f"link after {output}")
        check_equal(list((t.dir / "dir").iterdir()), [], f"directory after {output}")


@case(posix_only=True, private_dev=True)
def same_node_is_refused(t):
    # Any kind of file, however reached, before a byte is read or written.
    data = random_bytes(100, 7)
    t.write("data.bin", data)
    os.mkfifo(t.dir / "f")
    for input_name, output_name, stdout in [
        ("f", "f", None),
        ("/dev/zero", "/dev/zero", None),
        ("/dev/null", "/dev/null", None),
        ("data.bin", "/dev/stdout", "data.bin"),  # palconv data.bin /dev/stdout >> data.bin
        ("/dev/stdin", "data.bin", None),         # palconv /dev/stdin data.bin < data.bin
    ]:
        message = t.program.failure(f'Can\'t use "{output_name}" as both input and output')
        with open(t.dir / "data.bin", "rb") as stdin, open(t.dir / "data.bin", "ab") as append:
            target = append if stdout else subprocess.PIPE
            process = t.program.start([input_name, output_name], t.dir, stdin=stdin, stdout=target,
                                      stderr=subprocess.PIPE)
            captured = process.communicate(timeout=TIMEOUT)
        # Where the output is standard output, the message goes to standard
        # error, so that nothing but palette bytes reaches the output.
        expected = (None, message) if stdout else (message, b"")
        check_equal((process.returncode, captured), (1, expected), f"{input_name} {output_name}")
        check_equal(t.read("data.bin"), data, f"data.bin after {input_name} {output_name}")
        t.write("data.bin", data)
        check_equal(t.listing(), ["data.bin", "f"], f"files after {input_name} {output_name}")


@case(posix_only=True)
def read_error_sends_nothing(t):
    # A reader must not take a few entries and padding for a whole palette.
    (t.dir / "colours").mkdir()
    os.mkfifo(t.dir / "out.fifo")
    process = t.program.start(["colours", "out.fifo"], t.dir)
    with open(t.dir / "out.fifo", "rb") as fifo:
        received = fifo.read()
    captured = process.communicate(timeout=TIMEOUT)
    check_equal((process.returncode, captured), (1, (t.program.failure('Can\'t read "colours"'), b"")),
                "run from a directory")
    check_equal(received, b"", "bytes read from the FIFO")


@case(posix_only=True, root=True, private_dev=True)
def streams_stay_what_they_were(t):
    # A block device, a socket and a FIFO at the output path are written into
    # or refused, never replaced.
    t.write("in.bin", b"\x21\x03")
    os.mknod(t.dir / "block", stat.S_IFBLK | 0o600, os.makedev(240, 77))  # no such device
    listener = socket.socket(socket.AF_UNIX)
    listener.bind(str(t.dir / "socket"))
    with listener:
        for name, kind in [("block", stat.S_IFBLK), ("socket", stat.S_IFSOCK)]:
            before = os.lstat(t.dir / name)
            t.expect(["in.bin", name], 1, t.program.failure(f'Cant open "{name}"'), ["block", "in.bin", "socket"])
            after = os.lstat(t.dir / name)
            check_equal((stat.S_IFMT(after.st_mode), after.st_ino, after.st_rdev),
                        (kind, before.st_ino, before.st_rdev), f"{name} after the run")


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
    # Fails in the padding of a short palette and in the middle of a long one,
    # whether or not the caller ignores the file-size signal.
    cant_write = t.program.failure('Can\'t write "out.pal"')
    for data, limit, ignore_signal in [
        (b"\x21\x03", 100, True),
        (random_bytes(1 << 20, 1), 1 << 16, True),
        (b"\x21\x03", 100, False),
        (random_bytes(1 << 20, 1), 1 << 16, False),
    ]:
        t.write("in.bin", data)
        t.write("out.pal", b"old")
        t.expect(["in.bin", "out.pal"], 1, cant_write, ["in.bin", "out.pal"],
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


def temporary_files(t):
    return [name for name in t.listing() if TEMPORARY_NAME.fullmatch(name)]


def start_on_endless_fifo(t, wrapper=(), **options):
    """Starts a run whose input never ends, and returns the process and the
    FIFO's writing end once the run is converting: more than a pipe holds has
    been written, so the run has read some, and it reads only once its new
    file is made."""
    for name in t.listing():
        (t.dir / name).unlink()
    os.mkfifo(t.dir / "in.fifo")
    t.write("out.pal", b"old")
    process = t.program.start(["in.fifo", "out.pal"], t.dir, wrapper, **options)
    fifo = open(t.dir / "in.fifo", "wb")
    fifo.write(random_bytes(1 << 17, 4))
    fifo.flush()
    return process, fifo


ENDING_SIGNALS = [signal.SIGHUP, signal.SIGINT, signal.SIGQUIT, signal.SIGTERM, signal.SIGPIPE,
                  signal.SIGALRM, signal.SIGUSR1, signal.SIGUSR2, signal.SIGVTALRM, signal.SIGPROF,
                  signal.SIGXCPU]


@case(posix_only=True)
def killed_while_reading(t):
    # Whatever stops the run, the old output survives; every signal that ends
    # it short of SIGKILL leaves nothing behind, and ends it as that signal.
    for sig in ENDING_SIGNALS + [signal.SIGKILL]:
        process, fifo = start_on_endless_fifo(t)
        with fifo:
            process.send_signal(sig)
            process.communicate(timeout=TIMEOUT)
        check_equal(process.returncode, -sig, f"status after {sig.name}")
        check_equal(t.read("out.pal"), b"old", f"output after {sig.name}")
        check_equal(t.listing(), ["in.fifo", "out.pal"], f"files after {sig.name}")


@case(posix_only=True)
def ignored_signal_stays_ignored(t):
    # As under nohup: the run goes on through the signal it was told to ignore.
    process, fifo = start_on_endless_fifo(t, preexec_fn=lambda: signal.signal(signal.SIGHUP, signal.SIG_IGN))
    with fifo:
        process.send_signal(signal.SIGHUP)
        fifo.write(bytes(1000))
        fifo.flush()
        time.sleep(0.2)
        check_equal(process.poll(), None, "run after an ignored SIGHUP")
        fifo.write(b"\x21\x03")
    captured = process.communicate(timeout=TIMEOUT)
    check_equal((process.returncode, captured), (0, (b"", b"")), "run to its end")
    check_equal(t.listing(), ["in.fifo", "out.pal"], "files after the run")


@case(posix_only=True)
def interrupted_at_random_moments(t):
    # A signal at any moment, even as the temporary file is being made, leaves
    # nothing but the old output.
    t.write("in.bin", random_bytes(1 << 20, 8))
    t.write("out.pal", b"old")
    generator = random.Random(9)
    for batch in range(30):
        processes = [t.program.start(["in.bin", "out.pal"], t.dir) for _ in range(10)]
        for process in processes:
            time.sleep(generator.uniform(0, 0.002))
            process.send_signal(generator.choice([signal.SIGINT, signal.SIGTERM, signal.SIGHUP]))
        for process in processes:
            process.communicate(timeout=TIMEOUT)
        listing = t.listing()
        check_equal(listing, ["in.bin", "out.pal"], f"files after batch {batch}")
        check(t.read("out.pal") in [b"old", palette_of(t.read("in.bin"))], "output is neither old nor whole")


@case(posix_only=True, root=True)
def process_1_ends_on_sigterm(t):
    # As the first process of a PID namespace, where a signal re-raised by a
    # handler does not end a process.
    if t.program.prefixed:
        raise Skipped("process 1 would be the command prefix or emulator, not the program")
    process, fifo = start_on_endless_fifo(t, wrapper=["unshare", "--pid", "--fork", "--kill-child"])
    with fifo:
        deadline = time.monotonic() + TIMEOUT
        children = Path(f"/proc/{process.pid}/task/{process.pid}/children")
        while not children.read_text().split() and time.monotonic() < deadline:
            time.sleep(0.01)
        os.kill(int(children.read_text().split()[0]), signal.SIGTERM)
        process.communicate(timeout=TIMEOUT)
    check_equal(process.returncode, 128 + signal.SIGTERM, "status of process 1 after SIGTERM")
    check_equal(t.read("out.pal"), b"old", "output")
    check_equal(t.listing(), ["in.fifo", "out.pal"], "files after the run")


@case(posix_only=True)
def names_made_in_advance_do_not_block(t):
    # Temporary names of the form .palconv-PID-N.tmp for the next few hundred
    # processes, as anyone who may write the directory could make.
    t.write("in.bin", b"\x21\x03")
    last = int(Path("/proc/sys/kernel/ns_last_pid").read_text())
    for pid in range(last + 1, last + 300):
        for n in range(100):
            (t.dir / f".palconv-{pid}-{n}.tmp").touch()
    files = t.listing()
    t.expect(["in.bin", "out.pal"], 0, b"", files + ["out.pal"])
    check_equal(t.read("out.pal"), palette_of(b"\x21\x03"), "palette")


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


def windows_path(path):
    """A path of this machine as wine's Windows programs spell it."""
    return "Z:" + str(path).replace("/", "\\")


def wine_prefix(t):
    """The wine prefix the program runs in, which holds its drive and device links."""
    return Path(next(part.split("=", 1)[1] for part in t.program.emulator if part.startswith("WINEPREFIX=")))


@case(windows_only=True)
def names_with_lone_surrogates(t):
    # NTFS names may hold a UTF-16 surrogate without its other half, and any
    # CreateProcessW caller can pass one; it is echoed as U+FFFD.
    def hex_of(text):
        return "".join(f"{ord(c):04X}" for c in text)
    program = f'"{windows_path(t.program.path)}"'
    for args, message in [
        (["no\uD800such.bin", "out.pal"], 'Can\'t open "no\uFFFDsuch.bin"'),
        (["in.bin", "no dir\\x\uDC00.pal"], 'Cant open "no dir\\x\uFFFD.pal"'),
        (["in.bin", "no dir\\\uD83C\uDFA8\uD83C.pal"], 'Cant open "no dir\\\U0001F3A8\uFFFD.pal"'),
    ]:
        t.write("in.bin", b"\x21\x03")
        command_line = " ".join([program] + [f'"{a}"' for a in args])
        launcher = t.program.helper("launch", hex_of(command_line), cwd=t.dir)
        stdout, stderr = launcher.communicate(timeout=TIMEOUT)
        check_equal((launcher.returncode, stdout, stderr), (1, t.program.failure(message), b""), f"run with {args}")


@case(windows_only=True)
def same_file_through_another_drive_letter(t):
    # Y: is made to lead to this directory, as subst or a mapped drive would.
    drive = wine_prefix(t) / "dosdevices" / "y:"
    data = random_bytes(100, 11)
    t.write("data.bin", data)
    drive.unlink(missing_ok=True)
    drive.symlink_to(t.dir)
    try:
        for input_name, output_name in [("data.bin", "Y:\\data.bin"), ("Y:\\data.bin", "data.bin"),
                                        ("y:/DATA.bin", "data.BIN")]:
            message = f'Can\'t use "{output_name}" as both input and output'
            t.expect([input_name, output_name], 1, t.program.failure(message), ["data.bin"])
            check_equal(t.read("data.bin"), data, f"file after {input_name} {output_name}")
    finally:
        drive.unlink()


PIPE_NAMES = iter(range(1 << 30))

# Every local spelling of a named pipe that wine opens; \\HOST\pipe\ has no
# server under wine.
PIPE_SPELLINGS = ["\\\\.\\pipe\\", "\\\\?\\PIPE\\", "\\??\\pipe\\", "//./Pipe/",
                  "\\\\.\\GLOBALROOT\\Device\\NamedPipe\\", "\\\\?\\globalroot\\device\\namedpipe\\",
                  "\\??\\GLOBALROOT\\Device\\NamedPipe\\", "//?/GlobalRoot/Device/NamedPipe/"]


def serve_pipe(t, mode, file, *ending):
    """Starts a one-instance pipe server (tests/windows/pipe_server.cpp) and
    returns it and its pipe's name once the pipe exists."""
    name = f"palconv-{os.getpid()}-{next(PIPE_NAMES)}"
    server = t.program.helper("pipe_server", mode, name, file, *ending, cwd=t.dir)
    check_equal(server.stdout.readline().strip(), b"ready", "pipe server")
    return server, name


def end_server(server, status):
    """Waits for the pipe server, which a run that failed may never have
    connected to."""
    if status != 0:
        server.kill()
    server.communicate(timeout=TIMEOUT)
    return server.returncode


@case(windows_only=True)
def writes_into_a_one_instance_pipe(t):
    # However the pipe is spelled, looking at it before writing would take
    # its only connection.
    data = random_bytes(3001, 12)
    t.write("in.bin", data)
    for spelling in PIPE_SPELLINGS:
        server, name = serve_pipe(t, "receive", "received.bin")
        status, stdout, stderr = t.run("in.bin", spelling + name)
        # The server writes received.bin once the run has closed its end, so
        # it is waited for before anything is looked at.
        served = end_server(server, status)
        check_equal((status, stdout, stderr), (0, b"", b""), f"run into {spelling}")
        check_equal(served, 0, f"pipe server status for {spelling}")
        check_equal(t.read("received.bin"), palette_of(data), f"palette through {spelling}")
        check_equal(t.listing(), ["in.bin", "received.bin"], f"files after {spelling}")
        (t.dir / "received.bin").unlink()


def attributes(t, name):
    """The DOS attribute letters that attrib shows for `name`."""
    result = subprocess.run(t.program.emulator + ["cmd", "/c", "attrib", name], cwd=t.dir,
                            capture_output=True, timeout=TIMEOUT)
    return "".join(sorted(set(result.stdout.decode(errors="replace").split(windows_path(t.dir))[0]) & set("HRS")))


@case(windows_only=True)
def replaced_output_keeps_hidden_and_system(t):
    t.write("in.bin", b"\x21\x03")
    for flags, shown in [(["+h"], "H"), (["+s"], "S"), (["+h", "+s"], "HS")]:
        (t.dir / "out.pal").unlink(missing_ok=True)
        t.write("out.pal", b"old")
        for flag in flags:  # one at a time: wine's attrib keeps only the last of several
            subprocess.run(t.program.emulator + ["cmd", "/c", "attrib", flag, "out.pal"], cwd=t.dir,
                           capture_output=True, timeout=TIMEOUT, check=True)
        check_equal(attributes(t, "out.pal"), shown, f"attributes set with {flags}")
        t.expect(["in.bin", "out.pal"], 0, b"", ["in.bin", "out.pal"])
        check_equal(t.read("out.pal"), palette_of(b"\x21\x03"), f"palette over {shown}")
        check_equal(attributes(t, "out.pal"), shown, f"attributes after replacing {shown}")


class Watch:
    """inotify events on one directory or file, as (mask, name), so that a
    case can act at the moment a run opens, makes or writes a file rather
    than after a guessed delay."""

    MODIFY, CLOSE_WRITE, CLOSE_NOWRITE, OPEN, CREATE = 0x2, 0x8, 0x10, 0x20, 0x100

    def __init__(self, path, mask):
        import ctypes
        import struct
        libc = ctypes.CDLL(None, use_errno=True)
        self.fd = libc.inotify_init1(os.O_CLOEXEC | os.O_NONBLOCK)
        if self.fd < 0:
            raise OSError(ctypes.get_errno(), "inotify_init1")
        if libc.inotify_add_watch(self.fd, os.fsencode(path), mask) < 0:
            os.close(self.fd)
            raise OSError(ctypes.get_errno(), f"inotify_add_watch {path}")
        self.unpack = struct.unpack_from
        self.queued = []

    def __enter__(self):
        return self

    def __exit__(self, *exception):
        os.close(self.fd)

    def take(self):
        """Takes the events that have come, without waiting; returns whether
        there were any."""
        try:
            data = os.read(self.fd, 1 << 16)
        except BlockingIOError:
            return False
        self.queue(data)
        return True

    def queue(self, data):
        at = 0
        while at < len(data):
            _, mask, _, length = self.unpack("iIII", data, at)
            self.queued.append((mask, os.fsdecode(data[at + 16:at + 16 + length].rstrip(b"\0"))))
            at += 16 + length

    def next(self, timeout):
        """The next event, or None if none comes within `timeout` seconds."""
        import select
        if not self.queued and select.select([self.fd], [], [], timeout)[0]:
            self.take()
        return self.queued.pop(0) if self.queued else None

    def so_far(self):
        """Every event not yet taken."""
        events = []
        while (event := self.next(0)) is not None:
            events.append(event)
        return events

    def first(self, wanted, process):
        """The first event for which `wanted(name)` holds, as soon as it
        comes; None if `process` ends first."""
        deadline = time.monotonic() + TIMEOUT
        while time.monotonic() < deadline:
            event = self.next(0.1)
            if event is not None and wanted(event[1]):
                return event
            if event is None and process.poll() is not None:
                return None
        raise Failure("the run neither acted nor ended")

    def kill_at_first(self, process):
        """Kills `process` the moment the first event comes, and returns
        that event; None if the process ends first. It spins rather than
        waits to be woken, which can take longer than the moment the case is
        after, and looks at the process only every so many turns."""
        deadline = time.monotonic() + TIMEOUT
        while time.monotonic() < deadline:
            for _ in range(10000):
                try:
                    data = os.read(self.fd, 1 << 16)
                except BlockingIOError:
                    continue
                os.kill(process.pid, signal.SIGKILL)  # not yet waited for, so still the run's
                self.queue(data)
                return self.queued.pop(0)
            if process.poll() is not None:
                return None
        raise Failure("the run neither made a file nor ended")


def is_temporary(name):
    return TEMPORARY_NAME.fullmatch(name) is not None


# The i386 system calls in which wine's Sleep may wait, in the 32-bit process
# that runs a 32-bit program: pselect6 (wine 8), pselect6_time64, _newselect,
# nanosleep, clock_nanosleep and clock_nanosleep_time64.
WINE_SLEEP_SYSCALLS = {"308", "413", "142", "162", "267", "407"}


def wait_until_asleep(process):
    """Waits until the run's main thread sleeps in wine's Sleep; returns
    False if the run ends first."""
    deadline = time.monotonic() + TIMEOUT
    while process.poll() is None and time.monotonic() < deadline:
        try:
            if Path(f"/proc/{process.pid}/syscall").read_text().split()[0] in WINE_SLEEP_SYSCALLS:
                return True
        except (OSError, IndexError):
            pass
        time.sleep(0.001)
    return False


def temporary_files_once_gone(t):
    """The temporary files left once wine has closed an ended run's handles:
    its server does that, and removes what they mark, when it sees that the
    process has gone, a moment after the process has ended."""
    deadline = time.monotonic() + 10
    while temporary_files(t) and time.monotonic() < deadline:
        time.sleep(0.01)
    return temporary_files(t)


@case(windows_only=True)
def ended_from_outside_leaves_nothing(t):
    # The temporary file is marked for deletion from the start, so the system
    # removes it when the process is ended in the middle of a conversion:
    # here, the moment it first writes into its new file.
    t.write("in.bin", random_bytes(1 << 26, 13))
    t.write("out.pal", b"old")
    for attempt in range(5):
        with Watch(t.dir, Watch.MODIFY) as watch:
            process = t.program.start(["in.bin", "out.pal"], t.dir)
            written = watch.first(is_temporary, process)
            process.kill()
        process.communicate(timeout=TIMEOUT)
        check(written is not None, f"the run wrote no new file ({attempt})")
        check_equal(process.returncode, -signal.SIGKILL, f"status of the ended run ({attempt})")
        check_equal(temporary_files_once_gone(t), [], f"temporary files after the run was ended ({attempt})")
        check_equal(t.read("out.pal"), b"old", f"output after the run was ended ({attempt})")


@case(windows_only=True)
def killed_as_its_new_file_appears_leaves_nothing(t):
    # The new file is marked for deletion in the call that makes it, so that
    # no moment exists in which a run ended from outside leaves it, even
    # empty.
    t.write("in.bin", random_bytes(1 << 24, 14))
    t.write("out.pal", b"old")
    for attempt in range(20):
        with Watch(t.dir, Watch.CREATE) as watch:
            process = t.program.start(["in.bin", "out.pal"], t.dir)
            made = watch.kill_at_first(process)
        process.communicate(timeout=TIMEOUT)
        check(made is not None and is_temporary(made[1]), f"the run made no new file first ({attempt}): {made}")
        check_equal(process.returncode, -signal.SIGKILL, f"status of the killed run ({attempt})")
        check_equal(temporary_files_once_gone(t), [], f"temporary files after the run was killed ({attempt})")
        check_equal(t.read("out.pal"), b"old", f"output after the run was killed ({attempt})")


@case(windows_only=True)
def ended_while_its_output_is_held_open_leaves_nothing(t):
    # Windows refuses to replace a file that another program has open, so the
    # run retries for a while with its whole new file beside the output; the
    # file stays marked for deletion but for each rename call itself. Ended
    # while it sleeps between two attempts, or left to give up, the run
    # leaves nothing.
    t.write("in.bin", b"\x21\x03")
    t.write("out.pal", b"old")

    def whole_new_file(name):
        try:
            return is_temporary(name) and (t.dir / name).stat().st_size == PALETTE_SIZE
        except FileNotFoundError:
            return False

    holder = t.program.helper("hold", "out.pal", cwd=t.dir)
    try:
        check_equal(holder.stdout.readline().strip(), b"held", "holder")
        for sig in [signal.SIGKILL, signal.SIGTERM, signal.SIGINT, signal.SIGQUIT]:
            # Under load the run may give up before it is seen asleep; only a
            # run the signal ended counts.
            for _ in range(5):
                with Watch(t.dir, Watch.MODIFY) as watch:
                    process = t.program.start(["in.bin", "out.pal"], t.dir)
                    whole = watch.first(whole_new_file, process)
                asleep = whole is not None and wait_until_asleep(process)
                if asleep:
                    process.send_signal(sig)
                process.communicate(timeout=TIMEOUT)
                check(whole is not None, f"the run made no whole new file before {sig.name}")
                if asleep:
                    break
            else:
                raise Failure(f"every run gave up before {sig.name} came")
            check_equal(temporary_files_once_gone(t), [], f"temporary files after {sig.name}")
            check_equal(t.read("out.pal"), b"old", f"output after {sig.name}")
        t.expect(["in.bin", "out.pal"], 1, t.program.failure('Cant open "out.pal"'), ["in.bin", "out.pal"])
        check_equal(t.read("out.pal"), b"old", "output after the run gave up")
    finally:
        holder.kill()
        holder.communicate(timeout=TIMEOUT)


@case(windows_only=True)
def reads_a_pipe_to_its_end(t):
    # A server ends its transfer by closing its end, or by disconnecting once
    # it has flushed: either is the end of the whole input. However the pipe
    # is spelled, looking at it first would take its only connection.
    data = random_bytes(300001, 15)
    t.write("sent.bin", data)
    for spelling, ending in [("\\\\.\\pipe\\", "close"), ("\\\\.\\pipe\\", "disconnect"),
                             ("\\??\\pipe\\", "disconnect"),
                             ("\\\\?\\GLOBALROOT\\Device\\NamedPipe\\", "close")]:
        what = f"{spelling} ended by {ending}"
        (t.dir / "out.pal").unlink(missing_ok=True)
        server, name = serve_pipe(t, "send", "sent.bin", ending)
        status, stdout, stderr = t.run(spelling + name, "out.pal")
        served = end_server(server, status)
        check_equal((status, stdout, stderr), (0, b"", b""), f"run from {what}")
        check_equal(served, 0, f"pipe server status for {what}")
        check_equal(t.read("out.pal"), palette_of(data), f"palette from {what}")
        check_equal(t.listing(), ["out.pal", "sent.bin"], f"files after {what}")


def read_from_terminal(master, count):
    """Up to `count` bytes from a pseudo-terminal's master side, as they come."""
    import select
    received = b""
    while len(received) < count and select.select([master], [], [], 10)[0]:
        received += os.read(master, count - len(received))
    return received


@case(windows_only=True)
def writes_into_a_serial_port_opening_it_once(t):
    # A serial port may raise or drop its control lines on every open, so a
    # device is told by its name and opened once, to write, however it is
    # named. The port is a pseudo-terminal of the case's own, which wine's
    # COM9 is made to lead to.
    import tty
    data = random_bytes(301, 16)
    t.write("in.bin", data)
    (t.dir / "sub").mkdir()  # wine opens sub\COM9 only where sub exists
    link = wine_prefix(t) / "dosdevices" / "com9"
    master, port = os.openpty()
    try:
        tty.setraw(port)
        link.unlink(missing_ok=True)
        link.symlink_to(os.ttyname(port))
        # inotify folds an event into an identical one not yet read, so opens
        # are told apart by the closes between them.
        mask = Watch.OPEN | Watch.CLOSE_WRITE | Watch.CLOSE_NOWRITE
        for output in ["COM9", "com9.pal", "sub\\COM9", "\\\\.\\COM9", "\\\\?\\COM9", "\\??\\com9"]:
            with Watch(os.ttyname(port), mask) as watch:
                t.expect(["in.bin", output], 0, b"", ["in.bin", "sub"])
                events = [kind for kind, _ in watch.so_far()]
            check_equal(events, [Watch.OPEN, Watch.CLOSE_WRITE], f"opens and closes of the port named {output}")
            check_equal(read_from_terminal(master, PALETTE_SIZE), palette_of(data), f"bytes through {output}")
    finally:
        link.unlink(missing_ok=True)
        os.close(master)
        os.close(port)


@case(windows_only=True)
def same_device_is_refused(t):
    # However one device is spelled, and before either is opened, as on Linux
    # for /dev/null /dev/null. No port is behind COM8: only a run that opens
    # neither gets as far as the refusal.
    (t.dir / "sub").mkdir()
    for input_name, output_name in [
        ("NUL", "NUL"), ("nul", "\\\\.\\NUL"), ("NUL.txt", "\\\\?\\nul"), ("sub\\nul.bin", "\\??\\NUL"),
        ("\\\\.\\GLOBALROOT\\Device\\Null", "nul"), ("CON", "\\\\.\\CON"), ("COM8", "//./com8"),
    ]:
        message = f'Can\'t use "{output_name}" as both input and output'
        t.expect([input_name, output_name], 1, t.program.failure(message), ["sub"])


@case(windows_only=True)
def read_only_output_is_refused_at_once(t):
    # Windows never puts a file in the place of a read-only one, so the run
    # refuses it before it makes anything, rather than after retrying a
    # rename that cannot succeed.
    t.write("in.bin", b"\x21\x03")
    t.write("out.pal", b"old")
    subprocess.run(t.program.emulator + ["cmd", "/c", "attrib", "+r", "out.pal"], cwd=t.dir,
                   capture_output=True, timeout=TIMEOUT, check=True)
    check_equal(attributes(t, "out.pal"), "R", "attributes set with +r")
    with Watch(t.dir, Watch.CREATE) as watch:
        t.expect(["in.bin", "out.pal"], 1, t.program.failure('Cant open "out.pal"'), ["in.bin", "out.pal"])
        made = watch.so_far()
    check_equal(made, [], "files made beside a read-only output")
    check_equal(t.read("out.pal"), b"old", "read-only output")
    check_equal(attributes(t, "out.pal"), "R", "attributes after the run")


@case(windows_only=True)
def replaces_a_file_however_its_path_is_spelled(t):
    # The rename names the output in the form it was given, or in \\?\ form
    # once made absolute; \??\ is already that and is not made absolute.
    t.write("in.bin", b"\x21\x03")
    path = windows_path(t.dir / "out.pal")
    for output in [path, "\\\\?\\" + path, "\\??\\" + path, "\\\\.\\" + path, "//?/" + path.replace("\\", "/")]:
        t.write("out.pal", b"old")
        t.expect(["in.bin", output], 0, b"", ["in.bin", "out.pal"])
        check_equal(t.read("out.pal"), palette_of(b"\x21\x03"), f"palette at {output}")


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--list", action="store_true", help="print the case names")
    parser.add_argument("--case", help="the case to run")
    parser.add_argument("--emulator", default="", help="command that runs the program, ';'-separated")
    parser.add_argument("--windows", action="store_true", help="the program is a Windows program")
    parser.add_argument("--version", default="", help="the version the usage text names")
    parser.add_argument("--helpers", help="where the Windows helper programs are")
    parser.add_argument("--in-private-dev", action="store_true", help=argparse.SUPPRESS)
    parser.add_argument("program", nargs="?")
    args = parser.parse_args()
    if args.list:
        print(";".join(CASES), end="")
        return 0
    function, posix_only, private_dev, root, windows_only = CASES[args.case]
    if posix_only and args.windows:
        print(f"SKIPPED {args.case}: needs POSIX (FIFOs, signals, links, file modes or limits)")
        return SKIPPED
    if windows_only and not args.windows:
        print(f"SKIPPED {args.case}: for the Windows program")
        return SKIPPED
    if root and os.geteuid() != 0:
        print(f"SKIPPED {args.case}: needs root")
        return SKIPPED
    if private_dev and not args.windows and os.geteuid() == 0 and not args.in_private_dev:
        namespace = ["unshare", "--mount", "--propagation", "private"]
        if subprocess.run(namespace + ["true"], capture_output=True).returncode != 0:
            print(f"SKIPPED {args.case}: cannot make a private mount namespace for /dev")
            return SKIPPED
        os.execvp(namespace[0], namespace + [sys.executable, __file__, *sys.argv[1:], "--in-private-dev"])
    if args.in_private_dev:
        make_private_dev()
    emulator = [part for part in args.emulator.split(";") if part]
    program = Program(os.path.abspath(args.program), emulator, args.windows, args.version, args.helpers)
    with tempfile.TemporaryDirectory(prefix=f"palconv-{args.case}-") as directory:
        try:
            function(Case(program, directory))
        except Failure as failure:
            print(f"FAILED {args.case}: {failure}")
            return 1
        except Skipped as reason:
            print(f"SKIPPED {args.case}: {reason}")
            return SKIPPED
    print(f"passed {args.case}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
