"""Every system call the program makes after start-up, made to fail in
turn, as the most trusted tools are tested. The list of calls comes from a
plain trace of each run, so that a new call is covered without a change
here."""

import collections
import concurrent.futures
import os
import re
import shutil
import subprocess
from pathlib import Path

from e2e_harness import TIMEOUT, Failure, case, check, dev_listing, traced_environment

ERRNOS = ["EIO", "ENOSPC", "EDQUOT", "EACCES", "EPERM", "EMFILE", "EINTR"]
# Calls a signal can interrupt on any file: these must be made again.
INTERRUPTIBLE = {"read", "write", "openat", "open", "fsync", "close", "poll", "ppoll", "linkat", "renameat",
                 "renameat2", "getrandom", "fdatasync"}
# Memory and thread bookkeeping of the C library and the sanitizers: no file
# is touched, and a failure there is no failure of the program's.
NOT_FILE_CALLS = {"mmap", "munmap", "mprotect", "mremap", "brk", "madvise", "sigaltstack", "exit_group", "exit",
                  "prctl", "sched_yield", "futex", "clock_gettime", "gettid", "rt_sigreturn"}
# The program's first own call; what comes before is the start-up of the
# C library, the C++ runtime and any sanitizer.
START = "rt_sigaction(SIGXFSZ"
LINE = re.compile(r"^(?:\d+ +)?(\w+)\((.*)$")
PIPE = re.compile(r"^pipe2?\(\[(\d+), (\d+)\]")


def traced_calls(log):
    """(name, occurrence) of each call after start-up, the occurrence
    counted from the start as strace counts it. The memory checks of a
    sanitizer, a pipe written and closed at once, are left out."""
    counts = collections.Counter()
    started = False
    checker_fds = set()
    calls = []
    for line in log.splitlines():
        match = LINE.match(line)
        if not match:
            continue
        name, rest = match.groups()
        counts[name] += 1
        started = started or rest.startswith(START[len("rt_sigaction("):]) and name == "rt_sigaction"
        pipe = PIPE.match(f"{name}({rest}")
        if pipe:
            checker_fds.update(pipe.groups())
            continue
        first_argument = rest.split(",", 1)[0].rstrip(")")
        if first_argument in checker_fds and name in ("write", "close"):
            if name == "close":
                checker_fds.discard(first_argument)
            continue
        if started and name not in NOT_FILE_CALLS:
            calls.append((name, counts[name]))
    return calls


def worth_injecting(calls):
    """The first, second and last of each call, and one between for the
    calls made many times: enough to reach every step of a run."""
    by_name = collections.defaultdict(list)
    for name, occurrence in calls:
        by_name[name].append(occurrence)
    chosen = []
    for name, occurrences in sorted(by_name.items()):
        picks = {occurrences[0], occurrences[min(1, len(occurrences) - 1)], occurrences[len(occurrences) // 2],
                 occurrences[-1]}
        chosen += [(name, occurrence) for occurrence in sorted(picks)]
    return chosen


class Scenario:
    def __init__(self, t, name, data, output, old):
        self.name = name
        self.data = data
        self.expected = t.program.expected(data)
        self.output = output  # a name in the run's directory, or /dev/stdout
        self.old = old  # the output's old bytes, or None where there is none

    def prepare(self, directory):
        (directory / "in.bin").write_bytes(self.data)
        if self.old is not None and self.output != "/dev/stdout":
            (directory / self.output).write_bytes(self.old)


def run(t, scenario, directory, inject, environment):
    """Runs one scenario in a fresh `directory`; returns status, stdout,
    stderr and what stood at the output."""
    shutil.rmtree(directory, ignore_errors=True)
    directory.mkdir()
    scenario.prepare(directory)
    strace = ["strace", "-f", "-qq", "-o", str(directory.parent / f"{directory.name}.log")]
    if inject:
        # Stopping the program at the one call alone keeps the run fast.
        name, occurrence, errno = inject
        strace = ["strace", "-f", "-qq", "-o", "/dev/null", "--seccomp-bpf", "-e", f"trace={name}",
                  "-e", f"inject={name}:error={errno}:when={occurrence}"]
    process = subprocess.run(strace + t.program.command + ["in.bin", scenario.output], cwd=directory,
                             capture_output=True, env=environment, timeout=TIMEOUT, stdin=subprocess.DEVNULL)
    output = None
    if scenario.output != "/dev/stdout" and (directory / scenario.output).exists():
        output = (directory / scenario.output).read_bytes()
    return process.returncode, process.stdout, process.stderr, output


def judge(t, scenario, directory, inject, result, messages):
    """What one injected run must have done; returns a complaint or None."""
    status, stdout, stderr, output = result
    to_stdout = scenario.output == "/dev/stdout"
    expected = scenario.expected
    what = f"{scenario.name}, {inject[0]} #{inject[1]} failing with {inject[2]}"
    listing = sorted(p.name for p in directory.iterdir())
    files = ["in.bin"] + ([scenario.output] if not to_stdout and (status == 0 or scenario.old is not None) else [])
    if listing != sorted(files):
        return f"{what}: left {listing}"
    if status == 0:
        palette = stdout if to_stdout else output
        if palette != expected or stderr != b"" or (not to_stdout and stdout != b""):
            return f"{what}: exit 0 without the exact output"
        return None
    if inject[2] == "EINTR" and inject[0] in INTERRUPTIBLE:
        return f"{what}: an interrupted call was not made again (exit {status})"
    if status != 1:
        return f"{what}: exit status {status}: {stderr[-300:]!r}"
    text = stderr if to_stdout else stdout
    cut_short = inject[0] == "write" and any(message.startswith(text) for message in messages)
    if text not in messages and not cut_short:
        return f"{what}: unknown message {text[:200]!r}"
    if not to_stdout and output != scenario.old:
        return f"{what}: the old output was not kept"
    if to_stdout and not expected.startswith(stdout):
        return f"{what}: bytes that are not the output's on standard output"
    return None


@case(posix_only=True, private_dev=True, root=True)
def every_system_call_may_fail(t):
    environment = traced_environment(t)
    small = t.program.sample(300, 20)
    scenarios = [
        Scenario(t, "into an existing output", small, "out.pal", b"old"),
        Scenario(t, "into a missing output", small, "out.pal", None),
        Scenario(t, "a large input", t.program.sample(3 << 19, 21), "out.pal", b"old"),
        Scenario(t, "into /dev/stdout", small, "/dev/stdout", None),
    ]
    messages = {t.program.failure(m) for m in [
        "Can't open \"in.bin\"", "Can't read \"in.bin\"", t.program.cant_open("out.pal"),
        "Can't write \"out.pal\"", t.program.cant_open("/dev/stdout"), "Can't write \"/dev/stdout\""]}
    dev = dev_listing()
    runs = []
    for number, scenario in enumerate(scenarios):
        directory = t.dir / f"plain-{number}"
        status, stdout, _, output = run(t, scenario, directory, None, environment)
        check(status == 0, f"{scenario.name}: the run without injections failed")
        calls = worth_injecting(traced_calls((t.dir / f"plain-{number}.log").read_text()))
        check(len(calls) > 10, f"{scenario.name}: too few calls traced: {calls}")
        runs += [(scenario, (name, occurrence, errno)) for name, occurrence in calls for errno in ERRNOS]

    def attempt(index):
        scenario, inject = runs[index]
        directory = t.dir / f"run-{index}"
        complaint = judge(t, scenario, directory, inject, run(t, scenario, directory, inject, environment),
                          messages)
        shutil.rmtree(directory, ignore_errors=True)
        return complaint

    with concurrent.futures.ThreadPoolExecutor(max_workers=min(8, os.cpu_count() or 1)) as pool:
        complaints = [c for c in pool.map(attempt, range(len(runs))) if c]
    print(f"{len(runs)} injected failures, {len(runs) - len(complaints)} held")
    if complaints:
        raise Failure(f"{len(complaints)} of {len(runs)} injected failures did not hold:\n  " +
                      "\n  ".join(complaints[:20]))
    if dev_listing() != dev:
        raise Failure("/dev changed")


@case(posix_only=True)
def failed_close_is_a_write_error(t):
    # Network and quota-limited file systems can report a failed write only
    # when the file is closed: that is a write error, with the old output kept.
    environment = traced_environment(t)
    scenario = Scenario(t, "into an existing output", t.program.sample(300, 22), "out.pal", b"old")
    run(t, scenario, t.dir / "plain", None, environment)
    closes = [occurrence for name, occurrence in traced_calls((t.dir / "plain.log").read_text()) if name == "close"]
    cant_write = t.program.failure("Can't write \"out.pal\"")
    seen = []
    for occurrence in closes:
        status, stdout, _, output = run(t, scenario, t.dir / "run", ("close", occurrence, "EIO"), environment)
        check(status == 0 or (stdout == cant_write and output == b"old"),
              f"close #{occurrence} failing: exit {status}, {stdout[:60]!r}, output {output[:10]!r}")
        seen.append(stdout)
    check(cant_write in seen, f"no close of the new file among {closes}")
