"""The caller's descriptors and streams named by path (/dev/stdout, /dev/fd/N,
/proc/self/fd/N), pipes, sockets and FIFOs: where the palette goes, where the
messages go, and what is read."""

import os
import select
import socket

from e2e_harness import TIMEOUT, case, check_equal, dev_listing, finish, users, wait_until
from waits import FifoWriter, read_fifo, read_to_end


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
                captured = finish(process)
            check_equal((process.returncode, captured), (0, (None, b"") if stream == "stdout" else (b"", None)),
                        f"status and streams of {what}")
            check_equal(t.read("out.pal"), expected, what)
            check_equal(t.listing(), ["in.bin", "out.pal"], f"files after {what}")
        reader, writer = socket.socketpair()
        with reader, writer:
            process = t.program.start(["in.bin", "/dev/stdout"], t.dir, preexec_fn=become, stdout=writer)
            writer.close()
            received = read_to_end(reader.fileno(), process, f"the palette down a socket {user}")
            finish(process)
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
                captured = finish(process)
            check_equal((process.returncode, captured), (1, (stdout, stderr)), f"{output} unusable {user}")
            check_equal(t.read("in.bin"), data, f"input after {output} {user}")
        check_equal(dev_listing(), dev, f"/dev after the runs {user}")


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
        captured = finish(process)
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
        writer.settimeout(TIMEOUT)
        writer.sendall(data)
        writer.close()
        captured = finish(process)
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
        # Nothing is read until the pipe has no room left, which the run's
        # next write then finds.
        wait_until(lambda: not select.select([], [write_end], [], 0)[1] or process.poll() is not None,
                   "a full pipe")
        os.close(write_end)
        received = read_to_end(reader.fileno(), process, "the palette through the pipe")
    captured = finish(process)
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
            captured = finish(process)
        check_equal((process.returncode, captured), (1, (None, t.program.failure(message))), f"run {args}")
        check_equal(t.read("o.pal"), b"", f"standard output of {args}")
    # Anywhere else messages go to standard output, as they always have.
    t.expect(["missing.bin", "/dev/stderr"], 1, t.program.failure("Can't open \"missing.bin\""),
             ["o.pal"])


@case(posix_only=True)
def read_error_sends_nothing(t):
    # A reader must not take a few entries and padding for a whole palette.
    (t.dir / "colours").mkdir()
    os.mkfifo(t.dir / "out.fifo")
    process = t.program.start(["colours", "out.fifo"], t.dir)
    received = read_fifo(t.dir / "out.fifo", process)
    captured = finish(process)
    check_equal((process.returncode, captured), (1, (t.program.failure('Can\'t read "colours"'), b"")),
                "run from a directory")
    check_equal(received, b"", "bytes read from the FIFO")


@case(posix_only=True)
def fifo_input(t):
    data = t.program.sample(300001, 3)
    os.mkfifo(t.dir / "in.fifo")
    process = t.program.start(["in.fifo", "out.pal"], t.dir)
    with FifoWriter(t.dir / "in.fifo", process) as fifo:
        for i in range(0, len(data), 4096):
            fifo.write(data[i:i + 4096])
    stdout, stderr = finish(process)
    check_equal((process.returncode, stdout, stderr), (0, b"", b""), "run from a FIFO")
    check_equal(t.read("out.pal"), t.program.expected(data), "palette from a FIFO")
    check_equal(t.listing(), ["in.fifo", "out.pal"], "files after a FIFO run")


@case(posix_only=True)
def messages_stay_out_of_an_output_reached_by_its_path(t):
    # Standard output that is the output file or FIFO itself, by another
    # name than /dev/stdout, still takes nothing but palette bytes.
    message = t.program.failure("Can't open \"missing.bin\"")

    def run_into(output, stdout_path):
        with open(t.dir / stdout_path, "ab") as stdout:
            process = t.program.start(["missing.bin", output], t.dir, stdout=stdout)
            captured = finish(process)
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
