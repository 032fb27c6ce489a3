"""Bounded waits on a run through a FIFO or a pipe. A run that ends without
opening its end of a FIFO fails the case at once, and one that opens nothing
or stops for too long fails it after a while; either way with what the run
printed, rather than leave the harness blocked in open(), read() or write()
for a program that is not there."""

import errno
import os
import select
import time

from e2e_harness import TIMEOUT, Failure, ended, stuck, wait_until

# How long a run may take to open its end of a FIFO, or to go on reading or
# writing it: far more than any run needs, even under valgrind.
FIFO_TIMEOUT = 30


class FifoWriter:
    """The writing end of the FIFO at `path`, which the run `process` reads,
    opened once the run has opened its end; every write waits for the run to
    take the bytes, at most FIFO_TIMEOUT seconds, and never for a run that has
    ended."""

    def __init__(self, path, process, timeout=FIFO_TIMEOUT):
        self.name = path.name
        self.process = process
        self.timeout = timeout

        def opened():
            try:
                return [os.open(path, os.O_WRONLY | os.O_NONBLOCK | os.O_CLOEXEC)]
            except OSError as error:
                if error.errno != errno.ENXIO:  # no reader yet
                    raise
            if process.poll() is not None:
                raise ended(process, f"the run did not open {self.name} to read")
            return None

        try:
            [self.fd] = wait_until(opened, f"the run opening {self.name} to read", timeout)
        except Failure as failure:
            if process.poll() is None:  # still going, but it never opened its end
                raise stuck(process, str(failure)) from None
            raise

    def fileno(self):
        return self.fd

    def write(self, data):
        view = memoryview(data)
        deadline = time.monotonic() + self.timeout
        while view:
            remaining = deadline - time.monotonic()
            if remaining <= 0 or not select.select([], [self.fd], [], remaining)[1]:
                raise stuck(self.process, f"the run took nothing from {self.name} for {self.timeout} s")
            try:
                view = view[os.write(self.fd, view):]
            except BlockingIOError:
                continue
            except BrokenPipeError:
                raise ended(self.process, f"the run stopped reading {self.name}") from None

    def close(self):
        if self.fd is not None:
            os.close(self.fd)
            self.fd = None

    def __enter__(self):
        return self

    def __exit__(self, *exception):
        self.close()


def read_fifo(path, process, timeout=FIFO_TIMEOUT):
    """All that the run `process` writes into the FIFO at `path`, once it has
    closed its end. The run must open its end, and go on writing, with no
    wait longer than `timeout` seconds; a run that ends without opening it
    fails the case at once."""
    fd = os.open(path, os.O_RDONLY | os.O_NONBLOCK | os.O_CLOEXEC)
    try:
        # No event comes before a writer has written or come and gone.
        poller = select.poll()
        poller.register(fd, select.POLLIN)
        received = bytearray()
        deadline = time.monotonic() + timeout
        while True:
            gone = process.poll() is not None
            if poller.poll(0 if gone else 50):
                chunk = os.read(fd, 1 << 16)
                if not chunk:
                    return bytes(received)
                received += chunk
                deadline = time.monotonic() + timeout
            elif gone:
                raise ended(process, f"the run did not open {path.name} to write")
            elif time.monotonic() > deadline:
                raise stuck(process, f"nothing came through {path.name} for {timeout} s")
    finally:
        os.close(fd)


def read_to_end(fd, process, what, timeout=TIMEOUT):
    """All that comes from the pipe or socket `fd` until every writer has
    closed it; the run `process`, which writes it, fails the case if nothing
    comes for `timeout` seconds."""
    received = bytearray()
    while True:
        if not select.select([fd], [], [], timeout)[0]:
            raise stuck(process, f"{what}: nothing came for {timeout} s")
        chunk = os.read(fd, 1 << 16)
        if not chunk:
            return bytes(received)
        received += chunk


def read_line(process, timeout=TIMEOUT):
    """The first line that `process` prints on its standard output, read a
    byte at a time so that no more is taken from the pipe, within `timeout`
    seconds."""
    fd = process.stdout.fileno()
    line = b""
    deadline = time.monotonic() + timeout
    while not line.endswith(b"\n"):
        remaining = deadline - time.monotonic()
        if remaining <= 0 or not select.select([fd], [], [], remaining)[0]:
            raise stuck(process, f"no whole line within {timeout} s, only {line!r}")
        byte = os.read(fd, 1)
        if not byte:
            raise ended(process, f"no whole line, only {line!r}")
        line += byte
    return line
