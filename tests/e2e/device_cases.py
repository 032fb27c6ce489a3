"""Outputs and inputs that are no regular file: devices, FIFOs, sockets and
directories, and /dev itself, which a run writes into but never changes."""

import os
import shutil
import socket
import stat
import subprocess
from pathlib import Path

from e2e_harness import Failure, Skipped, case, check, check_equal, dev_listing, finish, traced_environment
from output_path import held_run, limit_file_size
from waits import read_fifo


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
    received = read_fifo(t.dir / "out.fifo", process)
    stdout, stderr = finish(process)
    check_equal((process.returncode, stdout, stderr), (0, b"", b""), "run into a FIFO")
    check_equal(received, t.program.expected(data), "palette read from a FIFO")
    check_equal(t.listing(), ["in.bin", "out.fifo"], "files after a run into a FIFO")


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


@case(posix_only=True)
def unusable_output_is_refused_before_the_input_is_opened(t):
    # Opening a FIFO waits for its writer; none comes.
    os.mkfifo(t.dir / "in.fifo")
    (t.dir / "d").mkdir()
    for output in ["d", "d/", ".", "", "/dev/fd/9", "no dir/out.pal"]:
        process = t.program.start(["in.fifo", output], t.dir)
        try:
            captured = finish(process, timeout=10)
        except Failure as failure:
            raise Failure(f"the run into {output!r} waited for its input: {failure}") from None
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
            captured = finish(process)
        # Where the output is standard output, the message goes to standard
        # error, so that nothing but palette bytes reaches the output.
        expected = (None, message) if stdout else (message, b"")
        check_equal((process.returncode, captured), (1, expected), f"{input_name} {output_name}")
        check_equal(t.read("data.bin"), data, f"data.bin after {input_name} {output_name}")
        t.write("data.bin", data)
        check_equal(t.listing(), sorted(["data.bin", "f", "twin", "twin-null"] + [b for row in blocks for b in row[:2]]),
                    f"files after {input_name} {output_name}")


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


@case(posix_only=True, private_dev=True, root=True, direct=True)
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
    with open(t.dir / "o.txt", "ab") as stdout, \
            held_run(t, ["in.bin", "L/stdout"], "openat", occurrence, "delay_enter=2000000", env=environment,
                     stdout=stdout) as (process, _):
        (t.dir / "L").rmdir()
        os.symlink("/dev", t.dir / "L")
        captured = finish(process)
    check_equal((process.returncode, captured), (1, (None, t.program.failure(t.program.cant_open("L/stdout")))),
                "run into L/stdout once L is /dev")
    check_equal(dev_listing(), dev, "/dev after the run")
    check_equal(t.read("o.txt"), b"", "standard output")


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
    # stream output. They hold text, which unpalconv refuses as raw by its
    # first bytes alone; forced to be raw, they are refused by the length
    # read.
    found = made_up_sizes()
    if len(found) < 2:
        raise Skipped(f"needs procfs and sysfs files of a length that is no whole number of entries: {found}")
    os.mkfifo(t.dir / "out.fifo")
    for path, length in found:
        reader = os.open(t.dir / "out.fifo", os.O_RDONLY | os.O_NONBLOCK)
        try:
            message = f"\"{path}\" is not a palette: {length} bytes is not a whole number of 3-byte entries"
            t.expect(["--format=raw", path, "out.fifo"], 1, t.program.failure(message), ["out.fifo"])
            check_equal(os.read(reader, 1 << 16), b"", f"what the output FIFO's reader got from {path}")
        finally:
            os.close(reader)
