"""What a run asks of the system, from a plain trace of it: work done twice
costs every run, and a second look-up of a name is a second chance for it
to change."""

import os
import re
import subprocess

from e2e_harness import TIMEOUT, case, check_equal, traced_environment

CALL = re.compile(r"^(\w+)\((.*)\) += (-?\d+)")


def traced(t, args):
    """The calls of one run of the program, as (name, arguments, result)."""
    log = t.dir.parent / f"{t.dir.name}.calls"
    try:
        subprocess.run(["strace", "-qq", "-o", str(log), *t.program.command, *args], cwd=t.dir,
                       env=traced_environment(t), stdin=subprocess.DEVNULL, capture_output=True,
                       timeout=TIMEOUT, check=True)
        lines = log.read_text().splitlines()
    finally:
        if log.exists():
            os.unlink(log)
    return [match.groups() for match in map(CALL.match, lines) if match]


@case(posix_only=True, direct=True)
def replacing_syncs_each_file_once_and_looks_the_input_up_twice(t):
    # A replaced output: the new file and its directory are each made
    # durable once; the input's name is looked at once, then opened.
    for output_exists in [True, False]:
        t.write("in.bin", t.program.small)
        if output_exists:
            t.write("out.pal", b"old")
        calls = traced(t, ["in.bin", "out.pal"])
        syncs = [arguments for name, arguments, _ in calls if name in ("fsync", "fdatasync")]
        check_equal(len(syncs), 2, f"syncs with an old output {output_exists}: {syncs}")
        check_equal(len(set(syncs)), 2, f"files synced with an old output {output_exists}: {syncs}")
        by_name = [name for name, arguments, _ in calls if '"in.bin"' in arguments and name != "execve"]
        check_equal(len(by_name), 2, f"look-ups of the input by name: {by_name}")
        check_equal(t.read("out.pal"), t.program.expected(t.program.small), "the new output")
        (t.dir / "out.pal").unlink()
