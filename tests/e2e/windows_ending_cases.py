"""The Windows program ended from outside under wine: its new file is marked
for deletion from the start, so that nothing of it is left, however the run
ends."""

import signal
from pathlib import Path

from e2e_harness import Failure, case, check, check_equal, finish, wait_until
from output_path import is_temporary, temporary_files
from waits import read_line
from watch import Watch


# The i386 system calls in which wine's Sleep may wait, in the 32-bit process
# that runs a 32-bit program: pselect6 (wine 8), pselect6_time64, _newselect,
# nanosleep, clock_nanosleep and clock_nanosleep_time64.
WINE_SLEEP_SYSCALLS = {"308", "413", "142", "162", "267", "407"}


def wait_until_asleep(process):
    """Waits until the run's main thread sleeps in wine's Sleep; returns
    False if the run ends first."""
    def asleep_or_ended():
        if process.poll() is not None:
            return "ended"
        try:
            number = Path(f"/proc/{process.pid}/syscall").read_text().split()[0]
        except (OSError, IndexError):
            return None
        return "asleep" if number in WINE_SLEEP_SYSCALLS else None

    return wait_until(asleep_or_ended, "the run asleep in Sleep, or its end", interval=0.001) == "asleep"


def temporary_files_once_gone(t):
    """The temporary files left once wine has closed an ended run's handles:
    its server does that, and removes what they mark, when it sees that the
    process has gone, a moment after the process has ended."""
    with Watch(t.dir, Watch.DELETE) as watch:
        watch.until(lambda: not temporary_files(t), 10)
    return temporary_files(t)


@case(windows_only=True)
def ended_from_outside_leaves_nothing(t):
    # The temporary file is marked for deletion from the start, so the system
    # removes it when the process is ended in the middle of a conversion:
    # here, the moment it first writes into its new file.
    t.write("in.bin", t.program.sample(1 << 26, 13))
    t.write("out.pal", b"old")
    for attempt in range(5):
        with Watch(t.dir, Watch.MODIFY) as watch:
            process = t.program.start(["in.bin", "out.pal"], t.dir)
            written = watch.first(is_temporary, process)
            process.kill()
        finish(process)
        check(written is not None, f"the run wrote no new file ({attempt})")
        check_equal(process.returncode, -signal.SIGKILL, f"status of the ended run ({attempt})")
        check_equal(temporary_files_once_gone(t), [], f"temporary files after the run was ended ({attempt})")
        check_equal(t.read("out.pal"), b"old", f"output after the run was ended ({attempt})")


@case(windows_only=True)
def killed_as_its_new_file_appears_leaves_nothing(t):
    # The new file is marked for deletion in the call that makes it, so that
    # no moment exists in which a run ended from outside leaves it, even
    # empty.
    t.write("in.bin", t.program.sample(1 << 24, 14))
    t.write("out.pal", b"old")
    for attempt in range(20):
        with Watch(t.dir, Watch.CREATE) as watch:
            process = t.program.start(["in.bin", "out.pal"], t.dir)
            made = watch.kill_at_first(process)
        finish(process)
        check(made is not None and is_temporary(made[1]), f"the run made no new file first ({attempt}): {made}")
        check_equal(process.returncode, -signal.SIGKILL, f"status of the killed run ({attempt})")
        check_equal(temporary_files_once_gone(t), [], f"temporary files after the run was killed ({attempt})")
        check_equal(t.read("out.pal"), b"old", f"output after the run was killed ({attempt})")


@case(windows_only=True)
def ended_while_its_output_is_held_open_leaves_nothing(t):
    # Windows refuses to replace a file that another program has open, so the
    # run retries for a while with its whole new file beside the output; the
    # file stays marked for deletion but for each rename call itself. Ended
    # while it sleeps between two attempts, or left to give up, the run
    # leaves nothing.
    t.write("in.bin", t.program.small)
    t.write("out.pal", b"old")

    def whole_new_file(name):
        try:
            return is_temporary(name) and (t.dir / name).stat().st_size == len(t.program.expected(t.program.small))
        except FileNotFoundError:
            return False

    holder = t.program.helper("hold", "out.pal", cwd=t.dir)
    try:
        check_equal(read_line(holder).strip(), b"held", "holder")
        for sig in [signal.SIGKILL, signal.SIGTERM, signal.SIGINT, signal.SIGQUIT]:
            # Under load the run may give up before it is seen asleep; only a
            # run the signal ended counts.
            for _ in range(5):
                with Watch(t.dir, Watch.MODIFY) as watch:
                    process = t.program.start(["in.bin", "out.pal"], t.dir)
                    whole = watch.first(whole_new_file, process)
                asleep = whole is not None and wait_until_asleep(process)
                if asleep:
                    process.send_signal(sig)
                finish(process)
                check(whole is not None, f"the run made no whole new file before {sig.name}")
                if asleep:
                    break
            else:
                raise Failure(f"every run gave up before {sig.name} came")
            check_equal(temporary_files_once_gone(t), [], f"temporary files after {sig.name}")
            check_equal(t.read("out.pal"), b"old", f"output after {sig.name}")
        t.expect(["in.bin", "out.pal"], 1, t.program.failure(t.program.cant_open('out.pal')), ["in.bin", "out.pal"])
        check_equal(t.read("out.pal"), b"old", "output after the run gave up")
    finally:
        holder.kill()
        finish(holder)
