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

from e2e_harness import (ACL, DEFAULT_ACL, GROUP, GROUP_OBJ, MASK, NOBODY, OTHER, TIMEOUT, USER, USER_OBJ, Failure,
                         Skipped, access_of, acl_value, case, check, check_equal, dev_listing, traced_environment,
                         wider_access)

ERRNOS = ["EIO", "ENOSPC", "EDQUOT", "EACCES", "EPERM", "EMFILE", "EINTR"]
# The calls that read and set what a replacement takes over, and what else
# they can answer.
METADATA_CALLS = {"listxattr", "flistxattr", "getxattr", "fgetxattr", "fsetxattr", "fremovexattr", "fchown",
                  "fchmod"}
METADATA_ERRNOS = ["ENODATA", "ERANGE", "EOPNOTSUPP", "E2BIG"]
# An old output that grants each class something else, in a directory whose
# default list would grant more: if its list were lost, the group would get
# its mask (rw) and user 2 the others' read; if the directory's were kept,
# user 5 could write.
OLD_LIST = acl_value((USER_OBJ, None, 6), (USER, 1, 6), (USER, 2, 0), (GROUP_OBJ, None, 0), (GROUP, 3, 2),
                     (MASK, None, 6), (OTHER, None, 4))
DIRECTORY_DEFAULT = acl_value((USER_OBJ, None, 7), (USER, 5, 6), (GROUP_OBJ, None, 4), (MASK, None, 6),
                              (OTHER, None, 0))
HIDE_PROC = ["unshare", "--mount", "--propagation", "private", "sh", "-c",
             'mount -t tmpfs no-proc /proc && exec "$@"', "sh"]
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


def worth_injecting(calls, every=False):
    """The first, second and last of each call, and one between for the
    calls made many times: enough to reach every step of a run; or, with
    `every`, each one."""
    by_name = collections.defaultdict(list)
    for name, occurrence in calls:
        by_name[name].append(occurrence)
    if every:
        return sorted(calls)
    chosen = []
    for name, occurrences in sorted(by_name.items()):
        picks = {occurrences[0], occurrences[min(1, len(occurrences) - 1)], occurrences[len(occurrences) // 2],
                 occurrences[-1]}
        chosen += [(name, occurrence) for occurrence in sorted(picks)]
    return chosen


class Scenario:
    def __init__(self, t, name, data, output, old, as_nobody=False, metadata=None, without_proc=False):
        self.name = name
        self.data = data
        self.expected = t.program.expected(data)
        self.output = output  # a name in the run's directory, or /dev/stdout
        self.old = old  # the output's old bytes, or None where there is none
        self.as_nobody = as_nobody
        # The old output's access list (b"" for none but its mode) where it
        # has one and an attribute, in a directory with a default list; what
        # it grants whom, once prepared.
        self.metadata = metadata
        self.old_access = None
        self.without_proc = without_proc

    def prepare(self, directory):
        (directory / "in.bin").write_bytes(self.data)
        if self.as_nobody:
            directory.chmod(0o777)
        if self.old is not None and self.output != "/dev/stdout":
            (directory / self.output).write_bytes(self.old)
        if self.metadata is not None:
            old = directory / self.output
            os.chown(old, *((NOBODY, NOBODY) if self.as_nobody else (1234, 5678)))
            os.setxattr(directory, DEFAULT_ACL, DIRECTORY_DEFAULT)
            old.chmod(0o640)
            if self.metadata:
                os.setxattr(old, ACL, self.metadata)
            os.setxattr(old, "user.origin", b"level 3 tiles")

    def command(self, t, strace):
        as_user = ["-u", "nobody"] if self.as_nobody else []
        return (HIDE_PROC if self.without_proc else []) + strace + as_user + t.program.command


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
    process = subprocess.run(scenario.command(t, strace) + ["in.bin", scenario.output], cwd=directory,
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
        wider = [] if scenario.metadata is None else \
            wider_access(scenario.old_access, access_of(directory / scenario.output))
        return f"{what}: the new output grants more: {'; '.join(wider)}" if wider else None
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


def each_injection_holds(t, runs, run, judge, messages, environment, workers):
    """Makes each of `runs`, a subject and the failure to inject into it,
    through `run` in a directory of its own, `workers` at a time, and fails
    the case with what `judge` (None for a run that held) said of any."""

    def attempt(index):
        subject, inject = runs[index]
        directory = t.dir / f"run-{index}"
        complaint = judge(t, subject, directory, inject, run(t, subject, directory, inject, environment), messages)
        shutil.rmtree(directory, ignore_errors=True)
        return complaint

    with concurrent.futures.ThreadPoolExecutor(max_workers=min(workers, os.cpu_count() or 1)) as pool:
        complaints = [c for c in pool.map(attempt, range(len(runs))) if c]
    print(f"{len(runs)} injected failures, {len(runs) - len(complaints)} held")
    if complaints:
        raise Failure(f"{len(complaints)} of {len(runs)} injected failures did not hold:\n  " +
                      "\n  ".join(complaints[:20]))


def metadata_scenarios(t, without_proc=False):
    """An old output with an attribute, and with an access list or without
    one in a directory with a default list, replaced as root and as nobody:
    for any call that fails, the named users, the group and the others may
    do no more with the new file than with the old one."""
    small = t.program.sample(300, 24)
    where = " without /proc" if without_proc else ""
    return [Scenario(t, f"{user}'s output {kind}{where}", small, "out.pal", b"old", as_nobody=user == "nobody",
                     metadata=acl, without_proc=without_proc)
            for user in ["root", "nobody"] for kind, acl in [("with a list", OLD_LIST), ("without", b"")]]


def inject_into(t, scenarios, environment):
    """Runs each scenario once plainly, then once for each of its calls
    worth injecting and each errno; fails the case on any run that did not
    hold."""
    messages = {t.program.failure(m) for m in [
        "Can't open \"in.bin\"", "Can't read \"in.bin\"", t.program.cant_open("out.pal"),
        "Can't write \"out.pal\"", t.program.cant_open("/dev/stdout"), "Can't write \"/dev/stdout\""]}
    dev = dev_listing()
    t.dir.chmod(0o711)  # for the runs as nobody
    runs = []
    for number, scenario in enumerate(scenarios):
        directory = t.dir / f"plain-{number}"
        if scenario.metadata is not None:
            directory.mkdir()
            scenario.prepare(directory)
            scenario.old_access = access_of(directory / scenario.output)
            shutil.rmtree(directory)
        status, stdout, stderr, output = run(t, scenario, directory, None, environment)
        check(status == 0, f"{scenario.name}: the run without injections failed: {stderr[-300:]!r}")
        if scenario.metadata is not None:
            new = directory / scenario.output
            check_equal(access_of(new)[2], scenario.old_access[2], f"{scenario.name}: access list kept")
            check_equal(os.getxattr(new, "user.origin"), b"level 3 tiles", f"{scenario.name}: attribute kept")
        calls = worth_injecting(traced_calls((t.dir / f"plain-{number}.log").read_text()),
                                every=scenario.metadata is not None)
        check(len(calls) > 10, f"{scenario.name}: too few calls traced: {calls}")
        runs += [(scenario, (name, occurrence, errno)) for name, occurrence in calls
                 for errno in ERRNOS + (METADATA_ERRNOS if name in METADATA_CALLS else [])]

    each_injection_holds(t, runs, run, judge, messages, environment, workers=8)
    if dev_listing() != dev:
        raise Failure("/dev changed")


def needs_access_lists(t):
    try:
        os.setxattr(t.dir, DEFAULT_ACL, DIRECTORY_DEFAULT)
        os.setxattr(t.dir, "user.probe", b"")
    except OSError:
        raise Skipped("the file system here keeps no access lists or user attributes")
    os.removexattr(t.dir, DEFAULT_ACL)
    os.removexattr(t.dir, "user.probe")


@case(posix_only=True, private_dev=True, root=True, direct=True)
def every_system_call_may_fail(t):
    environment = traced_environment(t)
    needs_access_lists(t)
    small = t.program.sample(300, 20)
    scenarios = [
        Scenario(t, "into an existing output", small, "out.pal", b"old"),
        Scenario(t, "into a missing output", small, "out.pal", None),
        Scenario(t, "a large input", t.program.sample(3 << 19, 21), "out.pal", b"old"),
        Scenario(t, "into /dev/stdout", small, "/dev/stdout", None),
    ] + metadata_scenarios(t)
    inject_into(t, scenarios, environment)


@case(posix_only=True, private_dev=True, root=True, direct=True, without_proc=True)
def every_system_call_may_fail_without_proc(t):
    # /proc need not be mounted: the old file's attributes are then read
    # through a handle on it, and a user who may not link a file by its
    # handle names the new file from the start.
    environment = traced_environment(t)
    needs_access_lists(t)
    small = t.program.sample(300, 25)
    scenarios = [
        Scenario(t, "into an existing output as nobody without /proc", small, "out.pal", b"old", as_nobody=True,
                 without_proc=True),
        Scenario(t, "into a missing output without /proc", small, "out.pal", None, without_proc=True),
    ] + metadata_scenarios(t, without_proc=True)
    inject_into(t, scenarios, environment)


@case(posix_only=True, direct=True)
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
