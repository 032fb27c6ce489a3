"""What the output path's case modules share: the names of the program's own
files, limits set for a run, a traced run held at one call, and how wine
spells this machine's paths."""

import os
import re
import resource
import signal
import time
from pathlib import Path

from e2e_harness import TIMEOUT, Failure


TEMPORARY_NAME = re.compile(r"\.(un)?palconv-[0-9a-f]{16}\.tmp")


def limit_file_size(limit, ignore_signal):
    def set_limit():
        if ignore_signal:
            signal.signal(signal.SIGXFSZ, signal.SIG_IGN)
        resource.setrlimit(resource.RLIMIT_FSIZE, (limit, limit))

    return set_limit


def temporary_files(t):
    return [name for name in t.listing() if TEMPORARY_NAME.fullmatch(name)]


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


def windows_path(path):
    """A path of this machine as wine's Windows programs spell it."""
    return "Z:" + str(path).replace("/", "\\")


def wine_prefix(t):
    """The wine prefix the program runs in, which holds its drive and device links."""
    return Path(next(part.split("=", 1)[1] for part in t.program.emulator if part.startswith("WINEPREFIX=")))


def is_temporary(name):
    return TEMPORARY_NAME.fullmatch(name) is not None
