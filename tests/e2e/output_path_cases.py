"""The output path's cases: what any program that shares palconv's front end
does with its input and output paths, whatever it converts."""

import os
import random
import re
import shutil
import resource
import signal
import socket
import stat
import struct
import subprocess
import threading
import time
from pathlib import Path

from e2e_harness import (ACL, DEFAULT_ACL, GROUP, GROUP_OBJ, MASK, NOBODY, OTHER, TIMEOUT, USER, USER_OBJ, Failure,
                         Skipped, access_of, acl_value, case, check, check_equal, dev_listing, traced_environment,
                         users, wider_access)

TEMPORARY_NAME = re.compile(r"\.(un)?palconv-[0-9a-f]{16}\.tmp")


@case()
def wrong_argument_count(t):
    # Options come only before the two paths: "-x" after them is a third.
    t.write("in.bin", t.program.small)
    t.write("out.pal", b"old")
    for args in [[], ["in.bin"], ["--"], ["in.bin", "out.pal", "extra"],
                 ["in.bin", "new.pal", "-x"]]:
        t.expect(args, 2, t.program.usage(), ["in.bin", "out.pal"])
        check_equal(t.read("out.pal"), b"old", "output after wrong argument count")


@case()
def replaces_existing_output(t):
    t.write("in.bin", t.program.small)
    t.write("out.pal", b"\x55" * 5000)
    t.expect(["in.bin", "out.pal"], 0, b"", ["in.bin", "out.pal"])
    check_equal(t.read("out.pal"), t.program.expected(t.program.small), "replaced output")


@case(posix_only=True)
def replaces_symbolic_link_not_its_target(t):
    t.write("in.bin", t.program.small)
    t.write("target.pal", b"keep me")
    os.symlink("target.pal", t.dir / "out.pal")
    t.expect(["in.bin", "out.pal"], 0, b"", ["in.bin", "out.pal", "target.pal"])
    check(not (t.dir / "out.pal").is_symlink(), "output is still a symbolic link")
    check_equal(t.read("out.pal"), t.program.expected(t.program.small), "new output")
    check_equal(t.read("target.pal"), b"keep me", "link target")


@case(posix_only=True)
def new_output_has_default_permissions(t):
    t.write("in.bin", t.program.small)
    for umask, mode in [(0o022, 0o644), (0o077, 0o600), (0o000, 0o666)]:
        (t.dir / "out.pal").unlink(missing_ok=True)
        t.expect(["in.bin", "out.pal"], 0, b"", ["in.bin", "out.pal"],
                 preexec_fn=lambda u=umask: os.umask(u))
        check_equal(oct((t.dir / "out.pal").stat().st_mode & 0o777), oct(mode),
                    f"mode under umask {umask:03o}")


@case(posix_only=True)
def replaced_output_keeps_its_permissions(t):
    # Whatever the umask, and even where it is wider than a new file's.
    t.write("in.bin", t.program.small)
    for mode, umask in [(0o600, 0o022), (0o640, 0o077), (0o604, 0o022), (0o666, 0o077), (0o400, 0o022)]:
        t.write("out.pal", b"old")
        (t.dir / "out.pal").chmod(mode)
        t.expect(["in.bin", "out.pal"], 0, b"", ["in.bin", "out.pal"],
                 preexec_fn=lambda u=umask: os.umask(u))
        check_equal(oct((t.dir / "out.pal").stat().st_mode & 0o777), oct(mode), f"mode {mode:03o} kept")
        check_equal(t.read("out.pal"), t.program.expected(t.program.small), f"palette over mode {mode:03o}")


def access_list(t, name):
    result = subprocess.run(["getfacl", "--omit-header", "--numeric", name], cwd=t.dir,
                            capture_output=True, text=True, check=True)
    return result.stdout


@case(posix_only=True)
def replaced_output_keeps_its_access_list_and_attributes(t):
    # A 0600 file that one more user may read and write: the new file lets
    # in that user and nobody else, and keeps the file's other attributes.
    if not shutil.which("setfacl"):
        raise Skipped("needs setfacl and getfacl (Debian's acl)")
    t.write("in.bin", t.program.small)
    t.write("out.pal", b"old")
    (t.dir / "out.pal").chmod(0o600)
    subprocess.run(["setfacl", "-m", "u:1:rw", "out.pal"], cwd=t.dir, check=True)
    try:
        os.setxattr(t.dir / "out.pal", "user.origin", b"level 3 tiles")
    except OSError:
        raise Skipped("the file system here keeps no user attributes")
    acl = access_list(t, "out.pal")
    mode = (t.dir / "out.pal").stat().st_mode & 0o777
    t.expect(["in.bin", "out.pal"], 0, b"", ["in.bin", "out.pal"])
    check_equal(t.read("out.pal"), t.program.expected(t.program.small), "palette")
    check_equal(access_list(t, "out.pal"), acl, "access list")
    check_equal(oct((t.dir / "out.pal").stat().st_mode & 0o777), oct(mode), "permission bits")
    check_equal(os.getxattr(t.dir / "out.pal", "user.origin"), b"level 3 tiles", "attribute")


@case(posix_only=True)
def access_list_that_cannot_be_copied_grants_no_more(t):
    # Where the list cannot be set on the new file, its mask (rw) must not
    # become the group's bits: the group itself had nothing.
    if not shutil.which("setfacl"):
        raise Skipped("needs setfacl and getfacl (Debian's acl)")
    environment = traced_environment(t)
    strace = ["strace", "-f", "-qq", "-o", "/dev/null"]
    t.write("in.bin", t.program.small)
    t.write("out.pal", b"old")
    (t.dir / "out.pal").chmod(0o600)
    subprocess.run(["setfacl", "-m", "u:1:rw,g::-", "out.pal"], cwd=t.dir, check=True)
    t.expect(["in.bin", "out.pal"], 0, b"", ["in.bin", "out.pal"],
             wrapper=strace + ["-e", "trace=fsetxattr", "-e", "inject=fsetxattr:error=EOPNOTSUPP"],
             env=environment)
    check_equal(oct((t.dir / "out.pal").stat().st_mode & 0o777), oct(0o600), "permission bits")


@case(posix_only=True, root=True)
def replaced_output_keeps_its_owner(t):
    # Root replacing a user's file leaves it the user's.
    t.write("in.bin", t.program.small)
    t.write("out.pal", b"old")
    os.chown(t.dir / "out.pal", 1234, 5678)
    t.expect(["in.bin", "out.pal"], 0, b"", ["in.bin", "out.pal"])
    status = (t.dir / "out.pal").stat()
    check_equal((status.st_uid, status.st_gid), (1234, 5678), "owner and group")


@case(private_dev=True)
def writes_into_the_null_device(t):
    t.write("in.bin", t.program.small)
    null = "NUL" if t.program.windows else "/dev/null"
    t.expect(["in.bin", null], 0, b"", ["in.bin"])
    if not t.program.windows:
        check(stat.S_ISCHR(os.stat(null).st_mode), "/dev/null is no longer a device")


@case(posix_only=True, private_dev=True)
def writes_into_devices_and_fifos(t):
    # What cannot be replaced is written into, and stays what it was.
    data = t.program.sample(1001, 5)
    t.write("in.bin", data)
    t.expect(["in.bin", "/dev/stdout"], 0, t.program.expected(data), ["in.bin"])
    t.expect(["in.bin", "/dev/full"], 1, t.program.failure('Can\'t write "/dev/full"'), ["in.bin"])
    check(stat.S_ISCHR(os.stat("/dev/full").st_mode), "/dev/full is no longer a device")
    os.mkfifo(t.dir / "out.fifo")
    process = t.program.start(["in.bin", "out.fifo"], t.dir)
    with open(t.dir / "out.fifo", "rb") as fifo:
        received = fifo.read()
    stdout, stderr = process.communicate(timeout=TIMEOUT)
    check_equal((process.returncode, stdout, stderr), (0, b"", b""), "run into a FIFO")
    check_equal(received, t.program.expected(data), "palette read from a FIFO")
    check_equal(t.listing(), ["in.bin", "out.fifo"], "files after a run into a FIFO")


@case(posix_only=True, private_dev=True)
def writes_into_descriptors(t):
    # A path that names one of the caller's descriptors gets the palette in
    # that descriptor, as the caller set it up; /dev itself never changes.
    data = t.program.sample(301, 6)
    palette = t.program.expected(data)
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
        # Nor does a name in the table that the kernel never writes.
        for output, setup, stdout, stderr in [
            ("/dev/stdout", lambda: os.close(1), b"", t.program.failure(t.program.cant_open("/dev/stdout"))),
            ("/dev/fd/9", None, t.program.failure(t.program.cant_open("/dev/fd/9")), b""),
            ("/dev/stdin", None, t.program.failure(t.program.cant_open("/dev/stdin")), b""),
            ("/dev/fd/03", None, t.program.failure(t.program.cant_open("/dev/fd/03")), b""),
            ("/proc/self/fd/+1", None, t.program.failure(t.program.cant_open("/proc/self/fd/+1")), b""),
        ]:
            def prepare(setup=setup):
                if setup:
                    setup()
                if become:
                    become()
            with open(t.dir / "in.bin", "rb") as stdin:
                process = t.program.start(["in.bin", output], t.dir, preexec_fn=prepare, stdin=stdin)
                captured = process.communicate(timeout=TIMEOUT)
            check_equal((process.returncode, captured), (1, (stdout, stderr)), f"{output} unusable {user}")
            check_equal(t.read("in.bin"), data, f"input after {output} {user}")
        check_equal(dev_listing(), dev, f"/dev after the runs {user}")


@case(posix_only=True, private_dev=True)
def directory_output_ends_at_once(t):
    # The input never ends, so only a run that refuses before reading ends.
    (t.dir / "dir").mkdir()
    os.symlink("dir", t.dir / "link")
    files = ["dir", "link"]
    for output in ["dir", "link", "dir/", "dir/.", "link/..", "."]:
        t.expect(["/dev/zero", output], 1, t.program.failure(t.program.cant_open(output)), files,
                 preexec_fn=limit_file_size(1 << 24, False))
        check_equal(os.readlink(t.dir / "link"), "dir", f"link after {output}")
        check_equal(list((t.dir / "dir").iterdir()), [], f"directory after {output}")


@case(posix_only=True, private_dev=True)
def standard_streams_are_named_without_dev_entries(t):
    # As in a bare /dev of a minimal sandbox: the names still mean the
    # caller's descriptors, and nothing is made in /dev.
    for name in ["stdin", "stdout", "stderr", "fd"]:
        os.unlink(f"/dev/{name}")
    dev = dev_listing()
    data = t.program.sample(1001, 14)
    t.write("in.bin", data)
    with open(t.dir / "in.bin", "rb") as stdin, open(t.dir / "out.pal", "wb") as stdout:
        process = t.program.start(["/dev/stdin", "/dev/stdout"], t.dir, stdin=stdin, stdout=stdout)
        captured = process.communicate(timeout=TIMEOUT)
    check_equal((process.returncode, captured), (0, (None, b"")), "run from /dev/stdin to /dev/stdout")
    check_equal(t.read("out.pal"), t.program.expected(data), "output")
    t.expect(["in.bin", "/dev/fd/9"], 1, t.program.failure(t.program.cant_open("/dev/fd/9")),
             ["in.bin", "out.pal"])
    check_equal(dev_listing(), dev, "/dev after the runs")


@case(posix_only=True)
def input_descriptors_are_read_where_the_caller_left_them(t):
    data = t.program.sample(3000, 15)
    t.write("in.bin", data)
    for name in ["/dev/stdin", "/dev/fd/0", "/proc/self/fd/0"]:
        with open(t.dir / "in.bin", "rb") as stdin:
            stdin.seek(300)
            t.expect([name, "out.pal"], 0, b"", ["in.bin", "out.pal"], stdin=stdin)
        check_equal(t.read("out.pal"), t.program.expected(data[300:]), f"palette from {name} at 300")
    reader, writer = socket.socketpair()
    with reader, writer:
        process = t.program.start(["/dev/stdin", "out.pal"], t.dir, stdin=reader)
        reader.close()
        writer.sendall(data)
        writer.close()
        captured = process.communicate(timeout=TIMEOUT)
    check_equal((process.returncode, captured), (0, (b"", b"")), "run from a socket on standard input")
    check_equal(t.read("out.pal"), t.program.expected(data), "palette from a socket")
    with open(t.dir / "in.bin", "wb") as write_only:
        t.expect(["/dev/stdin", "out.pal"], 1, t.program.failure("Can't open \"/dev/stdin\""),
                 ["in.bin", "out.pal"], stdin=write_only)


@case(posix_only=True)
def waits_on_a_descriptor_that_does_not_block(t):
    # A caller may hand over a pipe set not to block; a full pipe is waited
    # on, not taken for a failed write.
    data = t.program.sample(1 << 20, 16)
    t.write("in.bin", data)
    read_end, write_end = os.pipe()
    os.set_blocking(write_end, False)
    with open(read_end, "rb") as reader:
        process = t.program.start(["in.bin", "/dev/stdout"], t.dir, stdout=write_end)
        os.close(write_end)
        time.sleep(0.3)
        received = reader.read()
    captured = process.communicate(timeout=TIMEOUT)
    check_equal((process.returncode, captured), (0, (None, b"")), "run into a pipe that does not block")
    check_equal(received, t.program.expected(data), "palette through the pipe")


@case(posix_only=True, private_dev=True)
def messages_stay_out_of_the_output_stream(t):
    # The palette on standard output carries nothing but palette bytes, even
    # when the run fails.
    for args, message in [
        (["missing.bin", "/dev/stdout"], "Can't open \"missing.bin\""),
        (["/dev/stdout", "/dev/stdout"], "Can't use \"/dev/stdout\" as both input and output"),
    ]:
        with open(t.dir / "o.pal", "wb") as stdout:
            process = t.program.start(args, t.dir, stdout=stdout)
            captured = process.communicate(timeout=TIMEOUT)
        check_equal((process.returncode, captured), (1, (None, t.program.failure(message))), f"run {args}")
        check_equal(t.read("o.pal"), b"", f"standard output of {args}")
    # Anywhere else messages go to standard output, as they always have.
    t.expect(["missing.bin", "/dev/stderr"], 1, t.program.failure("Can't open \"missing.bin\""),
             ["o.pal"])


@case(posix_only=True)
def unusable_output_is_refused_before_the_input_is_opened(t):
    # Opening a FIFO waits for its writer; none comes.
    os.mkfifo(t.dir / "in.fifo")
    (t.dir / "d").mkdir()
    for output in ["d", "d/", ".", "", "/dev/fd/9", "no dir/out.pal"]:
        process = t.program.start(["in.fifo", output], t.dir)
        try:
            captured = process.communicate(timeout=10)
        except subprocess.TimeoutExpired:
            process.kill()
            process.communicate()
            raise Failure(f"the run into {output!r} waited for its input")
        check_equal((process.returncode, captured), (1, (t.program.failure(t.program.cant_open(output)), b"")),
                    f"run into {output!r}")
    check_equal(t.listing(), ["d", "in.fifo"], "files after the runs")


@case(posix_only=True, private_dev=True)
def same_node_is_refused(t):
    # Any kind of file, however reached, before a byte is read or written.
    data = t.program.sample(100, 7)
    t.write("data.bin", data)
    os.mkfifo(t.dir / "f")
    for name, device in [("twin", os.stat("/dev/zero").st_rdev), ("twin-null", os.stat("/dev/null").st_rdev)]:
        if os.geteuid() == 0:
            os.mknod(t.dir / name, stat.S_IFCHR | 0o666, device)
        else:
            os.symlink("/dev/zero" if name == "twin" else "/dev/null", t.dir / name)
    blocks = []
    if os.geteuid() == 0:  # two nodes of one block device, which needs no device behind them
        for name in ["block", "block-twin"]:
            os.mknod(t.dir / name, stat.S_IFBLK | 0o600, os.makedev(240, 77))
        blocks = [("block", "block-twin", None)]
    for input_name, output_name, stdout in blocks + [
        ("f", "f", None),
        ("/dev/zero", "/dev/zero", None),
        ("/dev/null", "/dev/null", None),
        ("data.bin", "/dev/stdout", "data.bin"),  # palconv data.bin /dev/stdout >> data.bin
        ("/dev/stdin", "data.bin", None),         # palconv /dev/stdin data.bin < data.bin
        ("twin", "/dev/zero", None),              # another node for the same device
        ("/dev/null", "twin-null", None),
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
        check_equal(t.listing(), sorted(["data.bin", "f", "twin", "twin-null"] + [b for row in blocks for b in row[:2]]),
                    f"files after {input_name} {output_name}")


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
    t.write("in.bin", t.program.small)
    os.mknod(t.dir / "block", stat.S_IFBLK | 0o600, os.makedev(240, 77))  # no such device
    listener = socket.socket(socket.AF_UNIX)
    listener.bind(str(t.dir / "socket"))
    with listener:
        for name, kind in [("block", stat.S_IFBLK), ("socket", stat.S_IFSOCK)]:
            before = os.lstat(t.dir / name)
            t.expect(["in.bin", name], 1, t.program.failure(t.program.cant_open(name)), ["block", "in.bin", "socket"])
            after = os.lstat(t.dir / name)
            check_equal((stat.S_IFMT(after.st_mode), after.st_ino, after.st_rdev),
                        (kind, before.st_ino, before.st_rdev), f"{name} after the run")


@case()
def paths_are_taken_as_given(t):
    # Leading dashes, spaces and any Unicode are parts of a path.
    names = ["-in.bin", "my colours.bin", "café.bin", "палитра.bin", "調色板.bin", "🎨.bin"]
    for i, name in enumerate(names):
        data = t.program.sample(300 + i, i)
        t.write(name, data)
        output = name.replace(".bin", ".pal")
        t.expect([name, output], 0, b"", [name, output])
        check_equal(t.read(output), t.program.expected(data), f"palette from {name}")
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
    t.write("in.bin", t.program.small)
    (t.dir / "a dir").mkdir()
    files = ["a dir", "in.bin"]
    names = ["missing dir/out.pal", "a dir", "ü/out.pal", "in.bin/out.pal"]
    if not t.program.windows:
        # A loop of links names nothing that could be worked out: it is not
        # replaced as if it were a file.
        os.symlink("loop", t.dir / "loop")
        files.append("loop")
        names.append("loop")
    for name in names:
        t.expect(["in.bin", name], 1, t.program.failure(t.program.cant_open(name)), files)
    if not t.program.windows:
        check_equal(os.readlink(t.dir / "loop"), "loop", "the loop of links")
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
    # palconv's short palette is all padding; unpalconv's output is never
    # padded, so a few hundred bytes stand in for it. A limit of a few bytes
    # would stop a command prefix such as valgrind first.
    small = t.program.small if t.program.name == "palconv" else t.program.sample(1500, 1)
    short = len(t.program.expected(small)) // 2
    for data, limit, ignore_signal in [
        (small, short, True),
        (t.program.sample(1 << 20, 1), 1 << 16, True),
        (small, short, False),
        (t.program.sample(1 << 20, 1), 1 << 16, False),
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
    data = t.program.sample(1000, 2)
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
    data = t.program.sample(300001, 3)
    os.mkfifo(t.dir / "in.fifo")
    process = t.program.start(["in.fifo", "out.pal"], t.dir)
    with open(t.dir / "in.fifo", "wb") as fifo:
        for i in range(0, len(data), 4096):
            fifo.write(data[i:i + 4096])
    stdout, stderr = process.communicate(timeout=TIMEOUT)
    check_equal((process.returncode, stdout, stderr), (0, b"", b""), "run from a FIFO")
    check_equal(t.read("out.pal"), t.program.expected(data), "palette from a FIFO")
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
    fifo.write(t.program.sample(1 << 17, 4))
    fifo.flush()
    return process, fifo


# Every signal whose default is to end a process, but the two that cannot be
# caught, and a few of the real-time ones: none at either end of their range,
# which valgrind and qemu keep for themselves.
ENDING_SIGNALS = [signal.SIGHUP, signal.SIGINT, signal.SIGQUIT, signal.SIGILL, signal.SIGTRAP,
                  signal.SIGABRT, signal.SIGBUS, signal.SIGFPE, signal.SIGUSR1, signal.SIGSEGV,
                  signal.SIGUSR2, signal.SIGPIPE, signal.SIGALRM, signal.SIGTERM, signal.SIGSTKFLT,
                  signal.SIGXCPU, signal.SIGVTALRM, signal.SIGPROF, signal.SIGIO, signal.SIGPWR,
                  signal.SIGSYS, signal.SIGRTMIN + 1, signal.SIGRTMIN + 7, signal.SIGRTMAX - 2]

def signal_name(number):
    try:
        return signal.Signals(number).name
    except ValueError:
        return f"signal {number}"


FAULT_SIGNALS = {signal.SIGILL, signal.SIGTRAP, signal.SIGBUS, signal.SIGFPE, signal.SIGSEGV, signal.SIGSTKFLT,
                 signal.SIGSYS}


# A sanitizer's own handlers for faults would report a signal sent from
# outside as a crash of its own, rather than let it end the run.
PLAIN_FAULT_SIGNALS = {"ASAN_OPTIONS": ":".join(
    filter(None, [os.environ.get("ASAN_OPTIONS"), "handle_segv=0:handle_sigbus=0:handle_sigfpe=0:handle_sigill=0"
                  ":handle_abort=0"]))}


@case(posix_only=True)
def killed_while_reading(t):
    # Whatever stops the run, the old output survives; every signal that ends
    # it leaves nothing behind, and ends it as that signal. Only SIGKILL can
    # leave a named new file, where the program had to name it from the start.
    environment = dict(os.environ, **PLAIN_FAULT_SIGNALS)
    signals = ENDING_SIGNALS + [signal.SIGKILL]
    if t.program.prefixed:
        # valgrind and qemu take the fault signals for their own, sent from
        # outside or not, and qemu the real-time ones too: neither hands
        # them on as the system does.
        signals = [sig for sig in signals if sig not in FAULT_SIGNALS and not signal.SIGRTMIN <= sig <= signal.SIGRTMAX]
    for sig in signals:
        process, fifo = start_on_endless_fifo(t, env=environment)
        with fifo:
            process.send_signal(sig)
            process.communicate(timeout=TIMEOUT)
        name = signal_name(sig)
        check_equal(process.returncode, -sig, f"status after {name}")
        check_equal(t.read("out.pal"), b"old", f"output after {name}")
        left = len(temporary_files(t)) if sig == signal.SIGKILL and t.program.named_temporaries else 0
        check_equal(len(t.listing()), 2 + left, f"files after {name}: {t.listing()}")
        check_equal(sorted(set(t.listing()) - set(temporary_files(t))), ["in.fifo", "out.pal"],
                    f"files after {name}")


@case(posix_only=True)
def directory_moved_during_the_run(t):
    # The new file is made, named and removed where the output's directory
    # is, wherever its path leads by then.
    for move in ["rename the directory", "re-point the link"]:
        for name in t.listing():
            shutil.rmtree(t.dir / name) if (t.dir / name).is_dir() and not (t.dir / name).is_symlink() \
                else (t.dir / name).unlink()
        (t.dir / "sub").mkdir()
        (t.dir / "other").mkdir()
        os.symlink("sub", t.dir / "link")
        (t.dir / "sub" / "out.pal").write_bytes(b"old")
        os.mkfifo(t.dir / "in.fifo")
        process = t.program.start(["in.fifo", "link/out.pal"], t.dir)
        fifo = open(t.dir / "in.fifo", "wb")
        with fifo:
            fifo.write(t.program.sample(1 << 17, 17))
            fifo.flush()
            if move == "rename the directory":
                (t.dir / "sub").rename(t.dir / "moved")
                home = "moved"
            else:
                (t.dir / "link").unlink()
                os.symlink("other", t.dir / "link")
                home = "sub"
            process.send_signal(signal.SIGTERM)
            process.communicate(timeout=TIMEOUT)
        check_equal(process.returncode, -signal.SIGTERM, f"status after {move}")
        check_equal(sorted(p.name for p in (t.dir / home).iterdir()), ["out.pal"], f"{home} after {move}")
        check_equal((t.dir / home / "out.pal").read_bytes(), b"old", f"output after {move}")
        check_equal(list((t.dir / "other").iterdir()), [], f"other directory after {move}")


@case(posix_only=True, root=True)
def append_only_directory_keeps_only_whole_files(t):
    # Entries of a directory that only takes new names cannot be removed or
    # replaced: an existing output is refused before anything is made, and
    # a new one appears whole.
    (t.dir / "logs").mkdir()
    (t.dir / "logs" / "old.pal").write_bytes(b"old")
    if subprocess.run(["chattr", "+a", "logs"], cwd=t.dir, capture_output=True).returncode != 0:
        raise Skipped("chattr +a is not supported here")
    try:
        data = t.program.sample(1000, 18)
        t.write("in.bin", data)
        t.expect(["in.bin", "logs/old.pal"], 1, t.program.failure(t.program.cant_open("logs/old.pal")),
                 ["in.bin", "logs"])
        if t.program.named_temporaries:
            # A named file of its own could never be removed again there.
            t.expect(["in.bin", "logs/new.pal"], 1, t.program.failure(t.program.cant_open("logs/new.pal")),
                     ["in.bin", "logs"])
        else:
            t.expect(["in.bin", "logs/new.pal"], 0, b"", ["in.bin", "logs"])
            check_equal((t.dir / "logs" / "new.pal").read_bytes(), t.program.expected(data), "new output")
        expected = ["old.pal"] if t.program.named_temporaries else ["new.pal", "old.pal"]
        check_equal(sorted(p.name for p in (t.dir / "logs").iterdir()), expected, "logs")
        check_equal((t.dir / "logs" / "old.pal").read_bytes(), b"old", "old output")
    finally:
        subprocess.run(["chattr", "-a", "logs"], cwd=t.dir, check=True)


@case(posix_only=True)
def output_path_as_long_as_the_system_takes(t):
    # A relative path of 4090 bytes, most of it the directory: a path to a
    # file of the program's own beside the output would not fit.
    components = ["d" * 200] * 20 + ["e" * 50]
    directory = os.open(t.dir, os.O_RDONLY)
    try:
        for component in components:
            os.mkdir(component, dir_fd=directory)
            inner = os.open(component, os.O_RDONLY, dir_fd=directory)
            os.close(directory)
            directory = inner
        name = "p" * (4090 - len("/".join(components)) - 1)
        path = "/".join(components) + "/" + name
        data = t.program.sample(600, 19)
        t.write("in.bin", data)
        check_equal(len(path.encode()), 4090, "length of the path")
        t.expect(["in.bin", path], 0, b"", [components[0], "in.bin"])
        with open(os.open(name, os.O_RDONLY, dir_fd=directory), "rb") as output:
            check_equal(output.read(), t.program.expected(data), "palette at the end of the long path")
        check_equal(sorted(os.listdir(directory)), [name], "the innermost directory")
    finally:
        os.close(directory)


@case(posix_only=True, root=True)
def replaces_outputs_without_proc(t):
    # Without /proc, a user who may not link a file by its handle cannot name
    # an unnamed file: the new file must be named from the start instead.
    if t.program.prefixed or b"__asan_init" in Path(t.program.path).read_bytes():
        raise Skipped("needs a program that runs by itself without /proc, as a sanitizer's cannot")
    t.dir.chmod(0o777)
    data = t.program.sample(900, 23)
    t.write("in.bin", data)
    t.write("out.pal", b"old")
    os.chown(t.dir / "out.pal", NOBODY, NOBODY)
    hide_proc = ["unshare", "--mount", "--propagation", "private", "sh", "-c",
                 'mount -t tmpfs no-proc /proc && exec setpriv --reuid=65534 --regid=65534 --clear-groups "$@"',
                 "sh"]
    for output in ["out.pal", "new.pal"]:
        t.expect(["in.bin", output], 0, b"", sorted({"in.bin", "out.pal", output}), wrapper=hide_proc)
        check_equal(t.read(output), t.program.expected(data), f"{output} without /proc")


@case(posix_only=True)
def ignored_signal_stays_ignored(t):
    # As under nohup: the run goes on through the signal it was told to ignore.
    process, fifo = start_on_endless_fifo(t, preexec_fn=lambda: signal.signal(signal.SIGHUP, signal.SIG_IGN))
    with fifo:
        process.send_signal(signal.SIGHUP)
        fifo.write(bytes(999))
        fifo.flush()
        time.sleep(0.2)
        check_equal(process.poll(), None, "run after an ignored SIGHUP")
        fifo.write(t.program.small)
    captured = process.communicate(timeout=TIMEOUT)
    check_equal((process.returncode, captured), (0, (b"", b"")), "run to its end")
    check_equal(t.listing(), ["in.fifo", "out.pal"], "files after the run")


@case(posix_only=True)
def interrupted_at_random_moments(t):
    # A signal at any moment, even as the temporary file is being made, leaves
    # nothing but the old output.
    t.write("in.bin", t.program.sample(1 << 20, 8))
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
        check(t.read("out.pal") in [b"old", t.program.expected(t.read("in.bin"))], "output is neither old nor whole")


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


@case()
def concurrent_runs_leave_one_whole_palette(t):
    inputs = [t.program.sample(1 << 19, 10 + i) for i in range(8)]
    for i, data in enumerate(inputs):
        t.write(f"in{i}.bin", data)
    processes = [t.program.start([f"in{i}.bin", "out.pal"], t.dir) for i in range(len(inputs))]
    for process in processes:
        stdout, stderr = process.communicate(timeout=TIMEOUT)
        check_equal((process.returncode, stdout, stderr), (0, b"", b""), "concurrent run")
    check(t.read("out.pal") in [t.program.expected(data) for data in inputs], "output is not one whole palette")
    check_equal(len(t.listing()), len(inputs) + 1, "files after concurrent runs")


# The Linux output path's faults of metadata, /dev, signals and descriptors.

# An old output whose group may do nothing, whose named user 2 may do less
# than the others and whose named group 3 may only write: if its list were
# lost, the group would get its mask (rw), user 2 and group 3 the others'
# read.
GUARDED_LIST = acl_value((USER_OBJ, None, 6), (USER, 1, 6), (USER, 2, 0), (GROUP_OBJ, None, 0), (GROUP, 3, 2),
                         (MASK, None, 6), (OTHER, None, 4))


def guarded_output(t, name, owner):
    t.write(name, b"old")
    os.chown(t.dir / name, owner, owner)
    try:
        os.setxattr(t.dir / name, ACL, GUARDED_LIST)
        os.setxattr(t.dir / name, "user.origin", b"level 3 tiles")
    except OSError:
        raise Skipped("the file system here keeps no access lists or user attributes")
    return access_of(t.dir / name)


def traced_as(t, *options):
    """strace with `options`, and the way to run the program as each user."""
    strace = ["strace", "-f", "-qq", "-o", "/dev/null", "--seccomp-bpf", *options]
    if os.geteuid() != 0:
        return [("as the user", os.geteuid(), strace)]
    t.dir.chmod(0o777)
    return [("as root", 1234, strace), ("as nobody", NOBODY, strace + ["-u", "nobody"])]


@case(posix_only=True)
def unreadable_attributes_grant_no_more(t):
    # An old file's attributes that cannot be listed or read are never set,
    # and the new file then grants nobody more than the old one did.
    environment = traced_environment(t)
    data = t.program.sample(400, 30)
    t.write("in.bin", data)
    for calls, error in [("listxattr,flistxattr", "EIO"), ("getxattr,fgetxattr", "ENODATA"),
                         ("getxattr,fgetxattr", "EACCES"), ("listxattr,flistxattr", "ERANGE")]:
        for user, owner, wrapper in traced_as(t, "-e", f"trace={calls}", "-e", f"inject={calls}:error={error}"):
            old = guarded_output(t, "out.pal", owner)
            t.expect(["in.bin", "out.pal"], 0, b"", ["in.bin", "out.pal"], wrapper=wrapper, env=environment)
            check_equal(t.read("out.pal"), t.program.expected(data), f"palette, {calls} failing with {error}")
            check_equal(wider_access(old, access_of(t.dir / "out.pal")), [],
                        f"who gained, {user}, {calls} failing with {error}")


@case(posix_only=True)
def access_list_changed_during_the_run_grants_no_more(t):
    # The old file's owner narrows and widens its access while it is being
    # replaced: the new file may show any state the old one was in, never
    # a mix of two that grants more than either. Each state grants no more
    # than the guarded list: that list shut by its mask, then no list at
    # all.
    data = t.program.sample(300, 35)
    t.write("in.bin", data)
    widest = None
    for attempt in range(300):
        (t.dir / "out.pal").unlink(missing_ok=True)
        old = os.open(t.dir / "out.pal", os.O_WRONLY | os.O_CREAT, 0o600)
        try:
            os.setxattr(old, ACL, GUARDED_LIST)
        except OSError:
            os.close(old)
            raise Skipped("the file system here keeps no access lists")
        widest = widest or access_of(t.dir / "out.pal")
        stop = threading.Event()

        def toggle(fd=old):
            while not stop.is_set():
                os.fchmod(fd, 0o600)
                os.removexattr(fd, ACL)
                os.setxattr(fd, ACL, GUARDED_LIST)

        toggler = threading.Thread(target=toggle)
        toggler.start()
        try:
            status, stdout, stderr = t.run("in.bin", "out.pal")
        finally:
            stop.set()
            toggler.join()
            os.close(old)
        check_equal((status, stdout, stderr), (0, b"", b""), f"run {attempt}")
        check_equal(wider_access(widest, access_of(t.dir / "out.pal")), [], f"who gained in run {attempt}")


@case(posix_only=True, root=True)
def access_list_is_kept_without_proc(t):
    # Without /proc the old file's attributes are read through a handle on
    # it, by root and by its owner alike.
    if t.program.prefixed or b"__asan_init" in Path(t.program.path).read_bytes():
        raise Skipped("needs a program that runs by itself without /proc, as a sanitizer's cannot")
    t.dir.chmod(0o777)
    data = t.program.sample(500, 31)
    t.write("in.bin", data)
    hide_proc = ["unshare", "--mount", "--propagation", "private", "sh", "-c",
                 'mount -t tmpfs no-proc /proc && exec setpriv "$@"', "sh"]
    for user, owner, become in [("root", 1234, ["--"]),
                                ("nobody", NOBODY, ["--reuid=65534", "--regid=65534", "--clear-groups"])]:
        old = guarded_output(t, "out.pal", owner)
        t.expect(["in.bin", "out.pal"], 0, b"", ["in.bin", "out.pal"], wrapper=hide_proc + become)
        check_equal(t.read("out.pal"), t.program.expected(data), f"palette as {user}")
        check_equal(access_of(t.dir / "out.pal"), old, f"owner, group and access list as {user}")
        check_equal(os.getxattr(t.dir / "out.pal", "user.origin"), b"level 3 tiles", f"attribute as {user}")


@case(posix_only=True)
def replacement_takes_no_default_access_list(t):
    # A file made in a directory with a default list takes that list; a
    # replacement has the old file's list or none, whatever the directory's.
    (t.dir / "shared").mkdir()
    default = acl_value((USER_OBJ, None, 7), (USER, 1, 6), (GROUP, 7, 7), (GROUP_OBJ, None, 5), (MASK, None, 7),
                        (OTHER, None, 0))
    try:
        os.setxattr(t.dir / "shared", DEFAULT_ACL, default)
    except OSError:
        raise Skipped("the file system here keeps no access lists")
    data = t.program.sample(300, 32)
    t.write("in.bin", data)
    for mode, umask in [(0o640, 0o022), (0o604, 0o077), (0o660, 0o000)]:
        old = t.dir / "shared" / "out.pal"
        old.write_bytes(b"old")
        os.removexattr(old, ACL)
        old.chmod(mode)
        before = access_of(old)
        t.expect(["in.bin", "shared/out.pal"], 0, b"", ["in.bin", "shared"], preexec_fn=lambda u=umask: os.umask(u))
        check_equal(old.read_bytes(), t.program.expected(data), f"palette over mode {mode:03o}")
        check_equal(access_of(old), before, f"access to a replaced {mode:03o} file")
    t.expect(["in.bin", "shared/new.pal"], 0, b"", ["in.bin", "shared"])
    check((USER, 1, 6) in access_of(t.dir / "shared" / "new.pal")[2], "a new output takes the directory's list")


@case(posix_only=True, root=True)
def file_capabilities_are_never_copied(t):
    # A new output is data: it never keeps the privileges granted to the
    # bytes it replaces, though it keeps their other attributes. From an
    # empty input unpalconv writes nothing, so that no write clears them.
    t.write("in.bin", b"")
    t.write("out.pal", b"old")
    capabilities = struct.pack("<IIIII", 0x02000001, 1 << 13 | 1 << 21, 0, 0, 0)  # cap_net_raw,cap_sys_admin=ep
    try:
        os.setxattr(t.dir / "out.pal", "security.capability", capabilities)
        os.setxattr(t.dir / "out.pal", "user.origin", b"level 3 tiles")
    except OSError:
        raise Skipped("the file system here keeps no file capabilities or user attributes")
    t.expect(["in.bin", "out.pal"], 0, b"", ["in.bin", "out.pal"])
    check_equal(t.read("out.pal"), t.program.expected(b""), "output")
    names = os.listxattr(t.dir / "out.pal")
    check("security.capability" not in names, f"the new output has {names}")
    check_equal(os.getxattr(t.dir / "out.pal", "user.origin"), b"level 3 tiles", "attribute")


@case(posix_only=True, private_dev=True, root=True)
def dev_entries_are_never_made_or_replaced(t):
    # In /dev itself, however it is reached, only what is there is written
    # into; below it is an ordinary place.
    os.symlink("/proc/kcore", "/dev/core")
    Path("/dev/plain").write_bytes(b"keep")
    os.mkdir("/dev/shm")
    os.symlink("/dev", t.dir / "L")
    t.write("in.bin", t.program.small)
    dev = dev_listing()
    for output in ["/dev/core", "/dev/typo", "/dev/plain", "/dev/../dev/typo", "/dev/shm/../typo", "L/typo",
                   "L/plain", "L/core"]:
        t.expect(["in.bin", output], 1, t.program.failure(t.program.cant_open(output)), ["L", "in.bin"])
        check_equal(dev_listing(), dev, f"/dev after a run into {output}")
        check_equal(Path("/dev/plain").read_bytes(), b"keep", f"/dev/plain after a run into {output}")
    for output in ["/dev/null", "L/null", "L/stdout"]:
        t.expect(["in.bin", output], 0, t.program.expected(t.program.small) if output == "L/stdout" else b"",
                 ["L", "in.bin"])
    t.expect(["in.bin", "/dev/shm/out.pal"], 0, b"", ["L", "in.bin"])
    check_equal(Path("/dev/shm/out.pal").read_bytes(), t.program.expected(t.program.small), "output in /dev/shm")
    check_equal(dev_listing(), dev, "/dev at the end")


@case(posix_only=True, private_dev=True, root=True)
def dev_reached_after_the_path_was_looked_at_is_still_dev(t):
    # A directory on the output path that becomes a link to /dev once the
    # path has been looked at: the directory the program opened counts, and
    # /dev/stdout, which leads to a regular file here, is not replaced.
    environment = traced_environment(t)
    t.write("in.bin", t.program.small)
    (t.dir / "L").mkdir()
    log = t.dir.parent / f"{t.dir.name}.log"
    with open(t.dir / "o.txt", "wb") as stdout:
        t.program.run(["in.bin", "L/stdout"], t.dir, wrapper=["strace", "-qq", "-o", str(log), "-e", "trace=openat"],
                      env=environment, stdout=stdout)
    opens = [line for line in log.read_text().splitlines() if line.startswith("openat(")]
    log.unlink()
    occurrence = next(i for i, line in enumerate(opens, 1) if '"L"' in line and "O_DIRECTORY" in line)
    shutil.rmtree(t.dir / "L")
    (t.dir / "L").mkdir()
    t.write("o.txt", b"")
    dev = dev_listing()
    strace = ["strace", "-f", "-qq", "-o", "/dev/null", "--seccomp-bpf", "-e", "trace=openat",
              "-e", f"inject=openat:delay_enter=2000000:when={occurrence}"]
    with open(t.dir / "o.txt", "ab") as stdout:
        process = t.program.start(["in.bin", "L/stdout"], t.dir, wrapper=strace, env=environment, stdout=stdout)
        stopped_tracee(t, process)
        (t.dir / "L").rmdir()
        os.symlink("/dev", t.dir / "L")
        captured = process.communicate(timeout=TIMEOUT)
    check_equal((process.returncode, captured), (1, (None, t.program.failure(t.program.cant_open("L/stdout")))),
                "run into L/stdout once L is /dev")
    check_equal(dev_listing(), dev, "/dev after the run")
    check_equal(t.read("o.txt"), b"", "standard output")


def stopped_tracee(t, process):
    """The pid of the program that strace `process` runs, once it has stayed
    stopped at one call for a while, as a delay injected there holds it."""
    deadline = time.monotonic() + TIMEOUT
    children = Path(f"/proc/{process.pid}/task/{process.pid}/children")
    seen = None
    while time.monotonic() < deadline and process.poll() is None:
        pids = children.read_text().split() if children.exists() else []
        try:
            now = pids and os.readlink(f"/proc/{pids[0]}/exe") == os.path.realpath(t.program.path) and \
                "State:\tt" in Path(f"/proc/{pids[0]}/status").read_text() and \
                Path(f"/proc/{pids[0]}/syscall").read_text()
        except OSError:
            now = None
        if now and now == seen:
            return int(pids[0])
        seen = now
        time.sleep(0.2)
    raise Failure("the traced program never reached its traced call")


# The real-time signals the C library keeps for itself.
RESERVED_SIGNALS = range(32, signal.SIGRTMIN)


@case(posix_only=True)
def reserved_signals_leave_nothing(t):
    # Signals 32 and 33 end the run like any other: with the old output and
    # nothing of the program's, while it reads; held, while its new file is
    # put in place, so that the run ends with the new output there.
    if t.program.prefixed:
        raise Skipped("valgrind and qemu keep the real-time signals for themselves")
    for sig in RESERVED_SIGNALS:
        process, fifo = start_on_endless_fifo(t)
        with fifo:
            process.send_signal(sig)
            process.communicate(timeout=TIMEOUT)
        check_equal(process.returncode, -sig, f"status after signal {sig} while reading")
        check_equal(t.listing(), ["in.fifo", "out.pal"], f"files after signal {sig} while reading")
        check_equal(t.read("out.pal"), b"old", f"output after signal {sig} while reading")
    environment = traced_environment(t)
    # The unnamed file between its link and its rename; the named one as it
    # is made durable.
    moment = "fsync:delay_enter=2000000" if t.program.named_temporaries else "linkat:delay_exit=2000000"
    strace = ["strace", "-f", "-qq", "-o", "/dev/null", "--seccomp-bpf", "-e", f"trace={moment.split(':')[0]}",
              "-e", f"inject={moment}:when=1"]
    data = t.program.sample(600, 34)
    for sig in RESERVED_SIGNALS:
        (t.dir / "in.fifo").unlink(missing_ok=True)
        t.write("in.bin", data)
        t.write("out.pal", b"old")
        process = t.program.start(["in.bin", "out.pal"], t.dir, wrapper=strace, env=environment)
        os.kill(stopped_tracee(t, process), sig)
        process.communicate(timeout=TIMEOUT)
        # strace reports a death by a signal it cannot raise itself as a shell would.
        check(process.returncode in (-sig, 128 + sig), f"status {process.returncode} after signal {sig} at {moment}")
        check_equal(t.listing(), ["in.bin", "out.pal"], f"files after signal {sig} at {moment}")
        expected = b"old" if t.program.named_temporaries else t.program.expected(data)
        check_equal(t.read("out.pal"), expected, f"output after signal {sig} at {moment}")


@case(posix_only=True)
def messages_stay_out_of_an_output_reached_by_its_path(t):
    # Standard output that is the output file or FIFO itself, by another
    # name than /dev/stdout, still takes nothing but palette bytes.
    message = t.program.failure("Can't open \"missing.bin\"")

    def run_into(output, stdout_path):
        with open(t.dir / stdout_path, "ab") as stdout:
            process = t.program.start(["missing.bin", output], t.dir, stdout=stdout)
            captured = process.communicate(timeout=TIMEOUT)
        check_equal((process.returncode, captured), (1, (None, message)), f"run into {output}")

    t.write("out.pal", b"old")
    run_into("out.pal", "out.pal")
    check_equal(t.read("out.pal"), b"old", "output appended to by standard output")
    os.mkfifo(t.dir / "out.fifo")
    reader = os.open(t.dir / "out.fifo", os.O_RDONLY | os.O_NONBLOCK)
    try:
        run_into("out.fifo", "out.fifo")
        check_equal(os.read(reader, 1 << 16), b"", "what the output FIFO's reader got")
    finally:
        os.close(reader)
    check_equal(t.listing(), ["out.fifo", "out.pal"], "files at the end")


@case(posix_only=True, private_dev=True)
def descriptors_the_caller_never_opened_name_nothing(t):
    # By the time the input is opened, the program holds descriptors of its
    # own for the output: a path to one of them names nothing of the caller's.
    t.write("out.pal", b"old")
    for path, options in [("/dev/fd/3", {}), ("/dev/fd/4", {}), ("/proc/self/fd/3", {}),
                          ("/dev/stdin", {"preexec_fn": lambda: os.close(0)}),
                          ("/dev/fd/0", {"preexec_fn": lambda: os.close(0)})]:
        t.expect([path, "out.pal"], 1, t.program.failure(f"Can't open \"{path}\""), ["out.pal"], **options)
        check_equal(t.read("out.pal"), b"old", f"output after {path} as the input")


def made_up_sizes():
    """A procfs and a sysfs file whose size is no length, each holding a
    number of bytes that is no whole number of entries."""
    candidates = [["/proc/version", "/proc/sys/kernel/osrelease", "/proc/sys/kernel/ostype", "/proc/cmdline"],
                  ["/sys/kernel/mm/transparent_hugepage/enabled", "/sys/devices/system/cpu/online",
                   "/sys/devices/system/cpu/possible", "/sys/power/state", "/sys/kernel/profiling"]]
    found = []
    for paths in candidates:
        for path in paths:
            try:
                length = len(Path(path).read_bytes())
            except OSError:
                continue
            if length % 3 and os.stat(path).st_size != length:
                found.append((path, length))
                break
    return found


@case(posix_only=True, only="unpalconv")
def made_up_sizes_are_not_trusted(t):
    # procfs reports 0 bytes and sysfs a page, whatever they hold: what is
    # read counts, and a file that is no palette changes nothing, even in a
    # stream output.
    found = made_up_sizes()
    if len(found) < 2:
        raise Skipped(f"needs procfs and sysfs files of a length that is no whole number of entries: {found}")
    os.mkfifo(t.dir / "out.fifo")
    for path, length in found:
        reader = os.open(t.dir / "out.fifo", os.O_RDONLY | os.O_NONBLOCK)
        try:
            message = f"\"{path}\" is not a palette: {length} bytes is not a whole number of 3-byte entries"
            t.expect([path, "out.fifo"], 1, t.program.failure(message), ["out.fifo"])
            check_equal(os.read(reader, 1 << 16), b"", f"what the output FIFO's reader got from {path}")
        finally:
            os.close(reader)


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
        (["in.bin", "no dir\\x\uDC00.pal"], t.program.cant_open('no dir\\x\uFFFD.pal')),
        (["in.bin", "no dir\\\uD83C\uDFA8\uD83C.pal"], t.program.cant_open('no dir\\\U0001F3A8\uFFFD.pal')),
    ]:
        t.write("in.bin", t.program.small)
        command_line = " ".join([program] + [f'"{a}"' for a in args])
        launcher = t.program.helper("launch", hex_of(command_line), cwd=t.dir)
        stdout, stderr = launcher.communicate(timeout=TIMEOUT)
        check_equal((launcher.returncode, stdout, stderr), (1, t.program.failure(message), b""), f"run with {args}")


@case(windows_only=True, lock="wine_devices")
def same_file_through_another_drive_letter(t):
    # Y: is made to lead to this directory, as subst or a mapped drive would.
    drive = wine_prefix(t) / "dosdevices" / "y:"
    data = t.program.sample(100, 11)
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
# Spellings that name a pipe only once the path is made absolute (the doubled
# and dotted ones) or followed through the object namespace's links: their
# first letters do not tell.
PIPE_SPELLINGS_THROUGH_LINKS = [
    "\\\\.\\\\\\pipe\\", "//./././pipe/", "\\\\.\\x\\y\\..\\..\\pipe\\", "\\\\?\\Global\\pipe\\",
    "\\??\\global\\PIPE\\", "\\\\.\\Global\\Global\\pipe\\", "\\\\.\\GLOBALROOT\\??\\Global\\pipe\\",
    "\\??\\GLOBALROOT\\DosDevices\\pipe\\", "\\\\?\\GlobalRoot\\DosDevices\\Global\\pipe\\",
    "\\\\.\\Global\\GLOBALROOT\\Device\\NamedPipe\\", "//./GLOBALROOT//Device//NamedPipe/",
    "\\\\?\\GLOBALROOT\\??\\GLOBALROOT\\Device\\NamedPipe\\",
]


def serve_pipe(t, mode, file, *ending):
    """Starts a one-instance pipe server (tests/e2e/windows/pipe_server.cpp) and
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
    data = t.program.sample(3001, 12)
    t.write("in.bin", data)
    for spelling in PIPE_SPELLINGS + PIPE_SPELLINGS_THROUGH_LINKS:
        server, name = serve_pipe(t, "receive", "received.bin")
        status, stdout, stderr = t.run("in.bin", spelling + name)
        # The server writes received.bin once the run has closed its end, so
        # it is waited for before anything is looked at.
        served = end_server(server, status)
        check_equal((status, stdout, stderr), (0, b"", b""), f"run into {spelling}")
        check_equal(served, 0, f"pipe server status for {spelling}")
        check_equal(t.read("received.bin"), t.program.expected(data), f"palette through {spelling}")
        check_equal(t.listing(), ["in.bin", "received.bin"], f"files after {spelling}")
        (t.dir / "received.bin").unlink()


def attributes(t, name):
    """The DOS attribute letters that attrib shows for `name`."""
    result = subprocess.run(t.program.emulator + ["cmd", "/c", "attrib", name], cwd=t.dir,
                            capture_output=True, timeout=TIMEOUT)
    return "".join(sorted(set(result.stdout.decode(errors="replace").split(windows_path(t.dir))[0]) & set("HRS")))


@case(windows_only=True)
def replaced_output_keeps_hidden_and_system(t):
    t.write("in.bin", t.program.small)
    for flags, shown in [(["+h"], "H"), (["+s"], "S"), (["+h", "+s"], "HS")]:
        (t.dir / "out.pal").unlink(missing_ok=True)
        t.write("out.pal", b"old")
        for flag in flags:  # one at a time: wine's attrib keeps only the last of several
            subprocess.run(t.program.emulator + ["cmd", "/c", "attrib", flag, "out.pal"], cwd=t.dir,
                           capture_output=True, timeout=TIMEOUT, check=True)
        check_equal(attributes(t, "out.pal"), shown, f"attributes set with {flags}")
        t.expect(["in.bin", "out.pal"], 0, b"", ["in.bin", "out.pal"])
        check_equal(t.read("out.pal"), t.program.expected(t.program.small), f"palette over {shown}")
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
    t.write("in.bin", t.program.sample(1 << 26, 13))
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
    t.write("in.bin", t.program.sample(1 << 24, 14))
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
    t.write("in.bin", t.program.small)
    t.write("out.pal", b"old")

    def whole_new_file(name):
        try:
            return is_temporary(name) and (t.dir / name).stat().st_size == len(t.program.expected(t.program.small))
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
        t.expect(["in.bin", "out.pal"], 1, t.program.failure(t.program.cant_open('out.pal')), ["in.bin", "out.pal"])
        check_equal(t.read("out.pal"), b"old", "output after the run gave up")
    finally:
        holder.kill()
        holder.communicate(timeout=TIMEOUT)


@case(windows_only=True)
def reads_a_pipe_to_its_end(t):
    # A server ends its transfer by closing its end, or by disconnecting once
    # it has flushed: either is the end of the whole input. However the pipe
    # is spelled, looking at it first would take its only connection.
    data = t.program.sample(300001, 15)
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
        check_equal(t.read("out.pal"), t.program.expected(data), f"palette from {what}")
        check_equal(t.listing(), ["out.pal", "sent.bin"], f"files after {what}")


def read_from_terminal(master, count):
    """Up to `count` bytes from a pseudo-terminal's master side, as they come."""
    import select
    received = b""
    while len(received) < count and select.select([master], [], [], 10)[0]:
        received += os.read(master, count - len(received))
    return received


@case(windows_only=True, lock="wine_devices")
def writes_into_a_serial_port_opening_it_once(t):
    # A serial port may raise or drop its control lines on every open, so a
    # device is told by its name and opened once, to write, however it is
    # named. The port is a pseudo-terminal of the case's own, which wine's
    # COM9 is made to lead to.
    import tty
    data = t.program.sample(301, 16)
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
            check_equal(read_from_terminal(master, len(t.program.expected(data))), t.program.expected(data), f"bytes through {output}")
    finally:
        link.unlink(missing_ok=True)
        os.close(master)
        os.close(port)


@case(windows_only=True, lock="wine_devices")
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
    t.write("in.bin", t.program.small)
    t.write("out.pal", b"old")
    subprocess.run(t.program.emulator + ["cmd", "/c", "attrib", "+r", "out.pal"], cwd=t.dir,
                   capture_output=True, timeout=TIMEOUT, check=True)
    check_equal(attributes(t, "out.pal"), "R", "attributes set with +r")
    with Watch(t.dir, Watch.CREATE) as watch:
        t.expect(["in.bin", "out.pal"], 1, t.program.failure(t.program.cant_open('out.pal')), ["in.bin", "out.pal"])
        made = watch.so_far()
    check_equal(made, [], "files made beside a read-only output")
    check_equal(t.read("out.pal"), b"old", "read-only output")
    check_equal(attributes(t, "out.pal"), "R", "attributes after the run")


@case(windows_only=True)
def replaces_a_file_however_its_path_is_spelled(t):
    # The rename names the output in the form it was given, or in \\?\ form
    # once made absolute; \??\ is already that and is not made absolute.
    t.write("in.bin", t.program.small)
    path = windows_path(t.dir / "out.pal")
    for output in [path, "\\\\?\\" + path, "\\??\\" + path, "\\\\.\\" + path, "//?/" + path.replace("\\", "/")]:
        t.write("out.pal", b"old")
        t.expect(["in.bin", output], 0, b"", ["in.bin", "out.pal"])
        check_equal(t.read("out.pal"), t.program.expected(t.program.small), f"palette at {output}")


# Spellings of a local pipe that reach it only once the path is made absolute
# as the system makes it, or through the links that every process shares:
# Global, GLOBALROOT and DosDevices, in any order and case. (Wine has no
# \GLOBAL??, which the unit tests cover.)


@case(windows_only=True)
def reads_a_one_instance_pipe_through_links(t):
    data = t.program.sample(2002, 18)
    t.write("sent.bin", data)
    for spelling in PIPE_SPELLINGS_THROUGH_LINKS:
        (t.dir / "out.pal").unlink(missing_ok=True)
        server, name = serve_pipe(t, "send", "sent.bin", "close")
        status, stdout, stderr = t.run(spelling + name, "out.pal")
        served = end_server(server, status)
        check_equal((status, stdout, stderr), (0, b"", b""), f"run from {spelling}")
        check_equal(served, 0, f"pipe server status for {spelling}")
        check_equal(t.read("out.pal"), t.program.expected(data), f"palette from {spelling}")


@case(windows_only=True)
def reads_zero_length_messages_as_nothing(t):
    # A read of nothing that succeeds is a zero-length message (or write)
    # from the server, not the end: the server sends one before its first
    # block, after every block and before it ends.
    data = t.program.sample(4503, 19)
    t.write("sent.bin", data)
    for ending, kind in [("close", "messages"), ("disconnect", "messages"), ("close", "empty-writes")]:
        what = f"{kind} ended by {ending}"
        (t.dir / "out.pal").unlink(missing_ok=True)
        server, name = serve_pipe(t, "send", "sent.bin", ending, kind)
        status, stdout, stderr = t.run("\\\\.\\pipe\\" + name, "out.pal")
        served = end_server(server, status)
        check_equal((status, stdout, stderr), (0, b"", b""), f"run from {what}")
        check_equal(t.read("out.pal"), t.program.expected(data), f"palette from {what}")
        check_equal(served, 0, f"pipe server status for {what}")


@case(windows_only=True)
def waits_for_a_busy_pipe(t):
    # Every instance of the pipe is taken for two seconds, which the run
    # waits out, as input and as output.
    data = t.program.sample(1001, 20)
    t.write("sent.bin", data)
    server, name = serve_pipe(t, "send", "sent.bin", "close", "busy", "2000")
    status, stdout, stderr = t.run("\\??\\pipe\\" + name, "out.pal")
    served = end_server(server, status)
    check_equal((status, stdout, stderr, served), (0, b"", b"", 0), "run from a busy pipe")
    check_equal(t.read("out.pal"), t.program.expected(data), "palette from a busy pipe")
    server, name = serve_pipe(t, "receive", "received.bin", "busy", "2000")
    status, stdout, stderr = t.run("sent.bin", "\\\\.\\GLOBALROOT\\Device\\NamedPipe\\" + name)
    served = end_server(server, status)
    check_equal((status, stdout, stderr, served), (0, b"", b"", 0), "run into a busy pipe")
    check_equal(t.read("received.bin"), t.program.expected(data), "palette through a busy pipe")


@case(windows_only=True)
def gives_up_on_a_pipe_that_stays_busy(t):
    # Taken for longer than the run waits: refused, as input and as output,
    # and nothing is left.
    t.write("in.bin", t.program.small)
    for receiving in [True, False]:
        mode = ["receive", "received.bin"] if receiving else ["send", "in.bin", "close"]
        server, name = serve_pipe(t, *mode, "busy", "60000")
        pipe = "\\\\.\\pipe\\" + name
        args = ["in.bin", pipe] if receiving else [pipe, "out.pal"]
        message = t.program.cant_open(pipe) if receiving else f'Can\'t open "{pipe}"'
        try:
            t.expect(args, 1, t.program.failure(message), ["in.bin"])
        finally:
            end_server(server, 1)


@case(windows_only=True, lock="wine_devices")
def same_device_is_refused_through_global_and_globalroot_links(t):
    # As same_device_is_refused, through the shared links and with a
    # trailing backslash, each pair in both orders.
    pairs = [
        ("NUL", "\\\\?\\Global\\nul"), ("\\??\\GLOBALROOT\\GLOBAL??\\NUL", "nul"),
        ("\\\\.\\Global\\GLOBALROOT\\Device\\Null", "NUL"), ("\\\\.\\NUL\\", "nul"),
        ("\\??\\GLOBALROOT\\Device\\Null\\", "\\\\.\\GLOBALROOT\\DosDevices\\NUL"),
        ("\\\\.\\GLOBALROOT\\DosDevices\\COM8", "COM8"), ("\\??\\Global\\COM8", "//./com8"),
    ]
    for first, second in pairs:
        for input_name, output_name in [(first, second), (second, first)]:
            message = f'Can\'t use "{output_name}" as both input and output'
            t.expect([input_name, output_name], 1, t.program.failure(message), [])


@case(windows_only=True)
def read_only_file_as_both_input_and_output(t):
    # Told as the same file before the output is refused for being
    # read-only, however it is spelled.
    data = t.program.sample(500, 21)
    t.write("ro.pal", data)
    subprocess.run(t.program.emulator + ["cmd", "/c", "attrib", "+r", "ro.pal"], cwd=t.dir,
                   capture_output=True, timeout=TIMEOUT, check=True)
    for input_name, output_name in [("ro.pal", "ro.pal"), ("ro.pal", ".\\RO.PAL"),
                                    ("\\\\?\\" + windows_path(t.dir / "ro.pal"), "sub\\..\\ro.pal")]:
        message = f'Can\'t use "{output_name}" as both input and output'
        t.expect([input_name, output_name], 1, t.program.failure(message), ["ro.pal"])
        check_equal(t.read("ro.pal"), data, f"file after {input_name} {output_name}")


@case(windows_only=True)
def loop_of_links_as_output_is_refused(t):
    # A link that leads round to itself, at once or through another, names
    # nothing that could be worked out: it is refused as on POSIX, not
    # replaced as if it were a file.
    t.write("in.bin", t.program.small)
    os.symlink("loop", t.dir / "loop")
    os.symlink("b", t.dir / "a")
    os.symlink("a", t.dir / "b")
    files = ["a", "b", "in.bin", "loop"]
    for name in ["loop", "a", "\\\\?\\" + windows_path(t.dir / "b"), ".\\LOOP"]:
        t.expect(["in.bin", name], 1, t.program.failure(t.program.cant_open(name)), files)
    check_equal([os.readlink(t.dir / n) for n in ["loop", "a", "b"]], ["loop", "b", "a"], "the loops of links")
