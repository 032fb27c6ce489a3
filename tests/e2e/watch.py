"""inotify, for the cases that must act at the moment a run opens, makes or
writes a file."""

import ctypes
import os
import select
import signal
import struct
import time

from e2e_harness import TIMEOUT, Failure


class Watch:
    """inotify events on one directory or file, as (mask, name), so that a
    case can act at the moment a run opens, makes or writes a file rather
    than after a guessed delay."""

    MODIFY, CLOSE_WRITE, CLOSE_NOWRITE, OPEN, CREATE, DELETE = 0x2, 0x8, 0x10, 0x20, 0x100, 0x200
    EVERY = 0xFFF  # every event on the files themselves

    def __init__(self, path, mask):
        libc = ctypes.CDLL(None, use_errno=True)
        self.fd = libc.inotify_init1(os.O_CLOEXEC | os.O_NONBLOCK)
        if self.fd < 0:
            raise OSError(ctypes.get_errno(), "inotify_init1")
        if libc.inotify_add_watch(self.fd, os.fsencode(path), mask) < 0:
            os.close(self.fd)
            raise OSError(ctypes.get_errno(), f"inotify_add_watch {path}")
        self.queued = []
        self.count = 0  # of the events that have come, taken or not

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
            _, mask, _, length = struct.unpack_from("iIII", data, at)
            self.count += 1
            self.queued.append((mask, os.fsdecode(data[at + 16:at + 16 + length].rstrip(b"\0"))))
            at += 16 + length

    def next(self, timeout):
        """The next event, or None if none comes within `timeout` seconds."""
        if not self.queued and select.select([self.fd], [], [], timeout)[0]:
            self.take()
        return self.queued.pop(0) if self.queued else None

    def so_far(self):
        """Every event not yet taken."""
        events = []
        while (event := self.next(0)) is not None:
            events.append(event)
        return events

    def until(self, condition, timeout):
        """Whether `condition()` holds, once it does or `timeout` seconds have
        passed: it is looked at first and after each event, and the events
        are let go. The watch is in place before the first look, so that no
        change is missed."""
        deadline = time.monotonic() + timeout
        while not condition():
            remaining = deadline - time.monotonic()
            if remaining <= 0:
                return False
            if select.select([self.fd], [], [], remaining)[0]:
                self.take()
                self.queued.clear()
        return True

    def count_to(self, total, processes):
        """Waits until `total` events have come since the watch began, or
        every one of `processes` has ended."""
        deadline = time.monotonic() + TIMEOUT
        while self.count < total and any(process.poll() is None for process in processes):
            if time.monotonic() > deadline:
                raise Failure(f"the runs neither ended nor acted {total} times within {TIMEOUT} s")
            if select.select([self.fd], [], [], 0.01)[0]:
                self.take()
                self.queued.clear()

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
