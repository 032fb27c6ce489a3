"""A run ended from outside: by any signal that ends a process, at any moment,
as process 1, or with its directory moved. The old output survives and
nothing of the program's is left behind."""

import fcntl
import os
import random
import shutil
import signal
from pathlib import Path

from e2e_harness import case, check, check_equal, finish, traced_environment
from output_path import held_run, temporary_files
from waits import FifoWriter
from watch import Watch


def start_on_endless_fifo(t, wrapper=(), **options):
    """Starts a run whose input never ends, and returns the process and the
    FIFO's writing end once the run is converting: more than a pipe holds has
    been written, so the run has read some, and it reads only once its new
    file is made."""
    for name in t.listing():
        (t.dir / name).unlink()
    os.mkfifo(t.dir / "in.fifo")
    t.write("out.pal", b"old")
    process = t.program.start(["in.fifo", "out.pal"], t.dir, wrapper, **options)
    fifo = FifoWriter(t.dir / "in.fifo", process)
    fifo.write(t.program.sample(1 << 17, 4))
    return process, fifo


# Every signal whose default is to end a process, but the two that cannot be
# caught, and a few of the real-time ones: none at either end of their range,
# which valgrind and qemu keep for themselves.
ENDING_SIGNALS = [signal.SIGHUP, signal.SIGINT, signal.SIGQUIT, signal.SIGILL, signal.SIGTRAP,
                  signal.SIGABRT, signal.SIGBUS, signal.SIGFPE, signal.SIGUSR1, signal.SIGSEGV,
                  signal.SIGUSR2, signal.SIGPIPE, signal.SIGALRM, signal.SIGTERM, signal.SIGSTKFLT,
                  signal.SIGXCPU, signal.SIGVTALRM, signal.SIGPROF, signal.SIGIO, signal.SIGPWR,
                  signal.SIGSYS, signal.SIGRTMIN + 1, signal.SIGRTMIN + 7, signal.SIGRTMAX - 2]


def signal_name(number):
    try:
        return signal.Signals(number).name
    except ValueError:
        return f"signal {number}"


FAULT_SIGNALS = {signal.SIGILL, signal.SIGTRAP, signal.SIGBUS, signal.SIGFPE, signal.SIGSEGV, signal.SIGSTKFLT,
                 signal.SIGSYS}


# A sanitizer's own handlers for faults would report a signal sent from
# outside as a crash of its own, rather than let it end the run.
PLAIN_FAULT_SIGNALS = {"ASAN_OPTIONS": ":".join(
    filter(None, [os.environ.get("ASAN_OPTIONS"), "handle_segv=0:handle_sigbus=0:handle_sigfpe=0:handle_sigill=0"
                  ":handle_abort=0"]))}


@case(posix_only=True)
def killed_while_reading(t):
    # Whatever stops the run, the old output survives; every signal that ends
    # it leaves nothing behind, and ends it as that signal. Only SIGKILL can
    # leave a named new file, where the program had to name it from the start.
    environment = dict(os.environ, **PLAIN_FAULT_SIGNALS)
    signals = ENDING_SIGNALS + [signal.SIGKILL]
    if t.program.prefixed:
        # valgrind and qemu take the fault signals for their own, sent from
        # outside or not, and qemu the real-time ones too: neither hands
        # them on as the system does.
        signals = [sig for sig in signals if sig not in FAULT_SIGNALS and not signal.SIGRTMIN <= sig <= signal.SIGRTMAX]
    for sig in signals:
        process, fifo = start_on_endless_fifo(t, env=environment)
        with fifo:
            process.send_signal(sig)
            finish(process)
        name = signal_name(sig)
        check_equal(process.returncode, -sig, f"status after {name}")
        check_equal(t.read("out.pal"), b"old", f"output after {name}")
        left = len(temporary_files(t)) if sig == signal.SIGKILL and t.program.named_temporaries else 0
        check_equal(len(t.listing()), 2 + left, f"files after {name}: {t.listing()}")
        check_equal(sorted(set(t.listing()) - set(temporary_files(t))), ["in.fifo", "out.pal"],
                    f"files after {name}")


@case(posix_only=True)
def directory_moved_during_the_run(t):
    # The new file is made, named and removed where the output's directory
    # is, wherever its path leads by then.
    for move in ["rename the directory", "re-point the link"]:
        for name in t.listing():
            shutil.rmtree(t.dir / name) if (t.dir / name).is_dir() and not (t.dir / name).is_symlink() \
                else (t.dir / name).unlink()
        (t.dir / "sub").mkdir()
        (t.dir / "other").mkdir()
        os.symlink("sub", t.dir / "link")
        (t.dir / "sub" / "out.pal").write_bytes(b"old")
        os.mkfifo(t.dir / "in.fifo")
        process = t.program.start(["in.fifo", "link/out.pal"], t.dir)
        with FifoWriter(t.dir / "in.fifo", process) as fifo:
            fifo.write(t.program.sample(1 << 17, 17))
            if move == "rename the directory":
                (t.dir / "sub").rename(t.dir / "moved")
                home = "moved"
            else:
                (t.dir / "link").unlink()
                os.symlink("other", t.dir / "link")
                home = "sub"
            process.send_signal(signal.SIGTERM)
            finish(process)
        check_equal(process.returncode, -signal.SIGTERM, f"status after {move}")
        check_equal(sorted(p.name for p in (t.dir / home).iterdir()), ["out.pal"], f"{home} after {move}")
        check_equal((t.dir / home / "out.pal").read_bytes(), b"old", f"output after {move}")
        check_equal(list((t.dir / "other").iterdir()), [], f"other directory after {move}")


@case(posix_only=True)
def ignored_signal_stays_ignored(t):
    # As under nohup: the run goes on through the signal it was told to ignore.
    process, fifo = start_on_endless_fifo(t, preexec_fn=lambda: signal.signal(signal.SIGHUP, signal.SIG_IGN))
    with fifo:
        process.send_signal(signal.SIGHUP)
        # Twice what the FIFO holds, in whole words and entries: the write
        # ends only once the run has read past the signal, and so has been
        # handed it, had it not kept it ignored.
        fifo.write(bytes(6 * (fcntl.fcntl(fifo, fcntl.F_GETPIPE_SZ) // 3)))
        check_equal(process.poll(), None, "run after an ignored SIGHUP")
        fifo.write(t.program.small)
    captured = finish(process)
    check_equal((process.returncode, captured), (0, (b"", b"")), "run to its end")
    check_equal(t.listing(), ["in.fifo", "out.pal"], "files after the run")


@case(posix_only=True)
def interrupted_at_random_moments(t):
    # A signal at any moment, even as the temporary file is being made, leaves
    # nothing but the old output. The moments are the steps that the runs of
    # a batch take on the directory's files, as inotify tells them, each run
    # signalled at a step of the batch drawn at random.
    t.write("in.bin", t.program.sample(1 << 20, 8))
    t.write("out.pal", b"old")
    with Watch(t.dir, Watch.EVERY) as watch:
        t.expect(["in.bin", "out.pal"], 0, b"", ["in.bin", "out.pal"])
        steps = len(watch.so_far())
    t.write("out.pal", b"old")
    generator = random.Random(9)
    for batch in range(30):
        with Watch(t.dir, Watch.EVERY) as watch:
            processes = [t.program.start(["in.bin", "out.pal"], t.dir) for _ in range(10)]
            moments = sorted(generator.randrange(steps * len(processes)) for _ in processes)
            for process, moment in zip(processes, moments):
                watch.count_to(moment, processes)
                process.send_signal(generator.choice([signal.SIGINT, signal.SIGTERM, signal.SIGHUP]))
        for process in processes:
            finish(process)
        listing = t.listing()
        check_equal(listing, ["in.bin", "out.pal"], f"files after batch {batch}")
        check(t.read("out.pal") in [b"old", t.program.expected(t.read("in.bin"))], "output is neither old nor whole")


@case(posix_only=True, root=True, direct=True)
def process_1_ends_on_sigterm(t):
    # As the first process of a PID namespace, where a signal re-raised by a
    # handler does not end a process.
    process, fifo = start_on_endless_fifo(t, wrapper=["unshare", "--pid", "--fork", "--kill-child"])
    with fifo:
        # unshare's child is the program, which is reading the FIFO by now.
        children = Path(f"/proc/{process.pid}/task/{process.pid}/children").read_text().split()
        check(len(children) == 1, f"the children of unshare: {children}")
        os.kill(int(children[0]), signal.SIGTERM)
        finish(process)
    check_equal(process.returncode, 128 + signal.SIGTERM, "status of process 1 after SIGTERM")
    check_equal(t.read("out.pal"), b"old", "output")
    check_equal(t.listing(), ["in.fifo", "out.pal"], "files after the run")


# The real-time signals the C library keeps for itself.
RESERVED_SIGNALS = range(32, signal.SIGRTMIN)


@case(posix_only=True, direct=True)
def reserved_signals_leave_nothing(t):
    # Signals 32 and 33 end the run like any other: with the old output and
    # nothing of the program's, while it reads; held, while its new file is
    # put in place, so that the run ends with the new output there.
    for sig in RESERVED_SIGNALS:
        process, fifo = start_on_endless_fifo(t)
        with fifo:
            process.send_signal(sig)
            finish(process)
        check_equal(process.returncode, -sig, f"status after signal {sig} while reading")
        check_equal(t.listing(), ["in.fifo", "out.pal"], f"files after signal {sig} while reading")
        check_equal(t.read("out.pal"), b"old", f"output after signal {sig} while reading")
    environment = traced_environment(t)
    # The unnamed file between its link and its rename; the named one as it
    # is made durable.
    call, injected = ("fsync", "delay_enter=2000000") if t.program.named_temporaries else \
        ("linkat", "delay_exit=2000000")
    moment = f"{call}:{injected}"
    data = t.program.sample(600, 34)
    for sig in RESERVED_SIGNALS:
        (t.dir / "in.fifo").unlink(missing_ok=True)
        t.write("in.bin", data)
        t.write("out.pal", b"old")
        with held_run(t, ["in.bin", "out.pal"], call, 1, injected, env=environment) as (process, program):
            os.kill(program, sig)
            finish(process)
        # strace reports a death by a signal it cannot raise itself as a shell would.
        check(process.returncode in (-sig, 128 + sig), f"status {process.returncode} after signal {sig} at {moment}")
        check_equal(t.listing(), ["in.bin", "out.pal"], f"files after signal {sig} at {moment}")
        expected = b"old" if t.program.named_temporaries else t.program.expected(data)
        check_equal(t.read("out.pal"), expected, f"output after signal {sig} at {moment}")
