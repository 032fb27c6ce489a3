"""The Windows program and named pipes under wine: however a pipe is spelled,
it is opened once, read to its end, waited for while busy, and given up on
when it stays busy."""

import os

from e2e_harness import case, check_equal, finish
from waits import read_line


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
    check_equal(read_line(server).strip(), b"ready", "pipe server")
    return server, name


def end_server(server, status):
    """Waits for the pipe server, which a run that failed may never have
    connected to."""
    if status != 0:
        server.kill()
    finish(server)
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
