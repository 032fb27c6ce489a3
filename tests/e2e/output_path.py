"""What the output path's case modules share: the names of the program's own
files, limits set for a run, a traced run held at one call, and how wine
spells this machine's paths."""

import contextlib
import re
import resource
import signal
from pathlib import Path

from e2e_harness import TIMEOUT, Failure, check
from watch import Watch


TEMPORARY_NAME = re.compile(r"\.(un)?palconv-[0-9a-f]{16}\.tmp")


def limit_file_size(limit, ignore_signal):
    def set_limit():
        if ignore_signal:
            signal.signal(signal.SIGXFSZ, signal.SIG_IGN)
        resource.setrlimit(resource.RLIMIT_FSIZE, (limit, limit))

    return set_limit


def temporary_files(t):
    return [name for name in t.listing() if TEMPORARY_NAME.fullmatch(name)]


@contextlib.contextmanager
def held_run(t, args, call, occurrence, injected, **options):
    """Starts the program under strace, which holds it at the `occurrence`th
    `call` as `injected` (an inject option such as delay_enter=2000000)
    says, and gives the run and the program's pid once it is held there.
    strace logs a call's entry before it holds the call, so the entry
    appearing in its log is the moment."""
    log = t.dir.parent / f"{t.dir.name}.held"
    log.write_bytes(b"")
    strace = ["strace", "-f", "-qq", "-o", str(log), "--seccomp-bpf", "-e", f"trace={call}",
              "-e", f"inject={call}:{injected}:when={occurrence}"]
    entry = re.compile(rf"^(\d+) +{call}\(", re.MULTILINE)

    def entries():
        return entry.findall(log.read_text())

    try:
        with Watch(log, Watch.MODIFY) as watch:
            process = t.program.start(args, t.dir, wrapper=strace, **options)
            if not watch.until(lambda: len(entries()) >= occurrence or process.poll() is not None, TIMEOUT):
                raise Failure(f"the traced program did not reach {call} #{occurrence} within {TIMEOUT} s")
        found = entries()
        check(len(found) >= occurrence, f"the traced program ended before {call} #{occurrence}: {found}")
        yield process, int(found[occurrence - 1])
    finally:
        log.unlink(missing_ok=True)


def windows_path(path):
    """A path of this machine as wine's Windows programs spell it."""
    return "Z:" + str(path).replace("/", "\\")


def wine_prefix(t):
    """The wine prefix the program runs in, which holds its drive and device links."""
    return Path(next(part.split("=", 1)[1] for part in t.program.emulator if part.startswith("WINEPREFIX=")))


def is_temporary(name):
    return TEMPORARY_NAME.fullmatch(name) is not None
