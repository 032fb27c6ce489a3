"""Every system call of a patch made to fail in turn, as
fault_injection_cases.py does for a plain conversion: the file patched, the
palette and the output are each read or written in turn, and whatever
fails, the run either patches exactly or names what failed and leaves every
file as it was."""

import shutil
import subprocess

from e2e_harness import TIMEOUT, case, check, random_bytes, traced_environment
from fault_injection_cases import ERRNOS, INTERRUPTIBLE, each_injection_holds, traced_calls, worth_injecting
from patch_cases import colours_at, hex_palette, patched

# Large enough that the file is read and written in several blocks.
ROM = random_bytes(700_000, 70)
OFFSET = 300_001
COLOURS = colours_at(ROM, OFFSET, 64)
COLOURS[5] = (255, 0, 0)
PALETTE = hex_palette(COLOURS)
PATCHED = patched(ROM, OFFSET, COLOURS)


class Patch:
    """One patch: its output (a name in the run's directory, or
    /dev/stdout) and what stood there before (None for nothing)."""

    def __init__(self, name, output, old):
        self.name, self.output, self.old = name, output, old

    def args(self):
        return ["--into=game.rom", f"--offset={OFFSET}", "edited.hex", self.output]

    def prepare(self, directory):
        directory.mkdir()
        (directory / "game.rom").write_bytes(ROM)
        (directory / "edited.hex").write_bytes(PALETTE)
        if self.old is not None:
            (directory / self.output).write_bytes(self.old)

    def before(self):
        """The files of the directory, name and bytes, before the run."""
        files = {"game.rom": ROM, "edited.hex": PALETTE}
        if self.old is not None:
            files[self.output] = self.old
        return files


PATCHES = [Patch("into a copy over an old file", "out.rom", b"old"),
           Patch("into a new file", "out.rom", None),
           Patch("in place", "game.rom", ROM),
           Patch("into /dev/stdout", "/dev/stdout", None)]


def run(t, patch, directory, inject, environment):
    shutil.rmtree(directory, ignore_errors=True)
    patch.prepare(directory)
    strace = ["strace", "-f", "-qq", "-o", str(directory.parent / f"{directory.name}.log")]
    if inject:
        name, occurrence, errno = inject
        strace = ["strace", "-f", "-qq", "-o", "/dev/null", "--seccomp-bpf", "-e", f"trace={name}",
                  "-e", f"inject={name}:error={errno}:when={occurrence}"]
    process = subprocess.run(strace + t.program.command + patch.args(), cwd=directory, capture_output=True,
                             env=environment, timeout=TIMEOUT, stdin=subprocess.DEVNULL)
    return process.returncode, process.stdout, process.stderr


def judge(t, patch, directory, inject, result, messages):
    """A complaint about one injected run, or None."""
    status, stdout, stderr = result
    what = f"{patch.name}, {inject[0]} #{inject[1]} failing with {inject[2]}"
    to_stream = patch.output == "/dev/stdout"
    files = {p.name: p.read_bytes() for p in directory.iterdir()}
    expected = patch.before()
    if status == 0:
        if not to_stream:
            expected[patch.output] = PATCHED
        got = stdout if to_stream else files.get(patch.output)
        if got != PATCHED or stderr != b"" or (not to_stream and stdout != b"") or files != expected:
            return f"{what}: exit 0 without the exact patch, or with {sorted(files)}"
        return None
    if inject[2] == "EINTR" and inject[0] in INTERRUPTIBLE:
        return f"{what}: an interrupted call was not made again (exit {status})"
    text = stderr if to_stream else stdout
    cut_short = inject[0] == "write" and any(message.startswith(text) for message in messages)
    if status != 1 or (text not in messages and not cut_short):
        return f"{what}: exit {status} with {text[:200]!r}"
    if files != expected:
        return f"{what}: the files are now {sorted(files)}, not all as they were"
    if to_stream and not PATCHED.startswith(stdout):
        return f"{what}: bytes that are not the patch's on standard output"
    return None


@case(posix_only=True, private_dev=True, direct=True, only="unpalconv")
def every_system_call_of_a_patch_may_fail(t):
    environment = traced_environment(t)
    names = ["edited.hex", "game.rom", "out.rom", "/dev/stdout"]
    messages = {t.program.failure(f'Can\'t {verb} "{name}"') for name in names for verb in ["open", "read", "write"]}
    runs = []
    for number, patch in enumerate(PATCHES):
        directory = t.dir / f"plain-{number}"
        status, stdout, stderr = run(t, patch, directory, None, environment)
        check(status == 0, f"{patch.name}: the run without injections failed: {stderr[-300:]!r}")
        calls = worth_injecting(traced_calls((t.dir / f"plain-{number}.log").read_text()))
        check(len(calls) > 10, f"{patch.name}: too few calls traced: {calls}")
        runs += [(patch, (name, occurrence, errno)) for name, occurrence in calls for errno in ERRNOS]

    each_injection_holds(t, runs, run, judge, messages, environment, workers=4)
