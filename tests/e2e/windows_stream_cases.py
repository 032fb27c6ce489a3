"""The Windows program's standard streams, under wine: messages on a console
show every name as it is, /dev/stdin and /dev/stdout name the standard
handles as the Linux docs use them, and nothing reads back its own output
through them or through a named pipe."""

import os
import pty
import re
import select
import subprocess
import time

from e2e_harness import TIMEOUT, Failure, case, check, check_equal, finish
from patch_cases import hex_palette
from windows_identity_cases import serve_pipe, through_cmd

# What wine's console writes to the terminal besides the text: cursor moves,
# erasures, its title.
TERMINAL_CONTROLS = re.compile(rb"\x1b\[[0-9;?]*[A-Za-z]|\x1b\][^\x07]*\x07")


def on_a_console(t, args, **streams):
    """Runs the program with the streams not in `streams` on a terminal, which
    wine makes a console of; returns its status, what the console showed, its
    controls taken out, and the streams given as pipes."""
    leader, follower = pty.openpty()
    given = {"stdin": follower, "stdout": follower, "stderr": follower}
    given.update(streams)
    try:
        process = t.program.start(args, t.dir, **given)
    finally:
        os.close(follower)
    shown = b""
    deadline = time.monotonic() + TIMEOUT
    try:
        while time.monotonic() < deadline and select.select([leader], [], [], deadline - time.monotonic())[0]:
            try:
                chunk = os.read(leader, 4096)
            except OSError:  # every end of the terminal closed
                break
            if not chunk:
                break
            shown += chunk
    finally:
        os.close(leader)
    captured = finish(process)
    return process.returncode, TERMINAL_CONTROLS.sub(b"", shown), captured


NAME = "nopé€Ж.bin"


@case(windows_only=True)
def messages_on_a_console_show_every_name(t):
    # Written as UTF-16, the message shows the name as it is: before, its
    # UTF-8 bytes went through the console's code page ("nopÃ©…"). Wine's
    # console is the terminal the run was given; what a real console does
    # with the usage text, written by the C library, is not shown here.
    t.write("out.pal", b"old")
    message = f'Can\'t open "{NAME}"'.encode()
    status, shown, _ = on_a_console(t, [NAME, "out.pal"])
    check_equal(status, 1, "exit status on a console")
    check(shown.startswith(message + b"\r"), f"the console showed {shown[:80]!r}, not {message!r} first")
    check_equal(t.read("out.pal"), b"old", "the output after the refusal on a console")
    # Standard error on the console, standard output a pipe that carries the
    # palette: the message goes to the console alone.
    status, shown, (stdout, _) = on_a_console(t, [NAME, "/dev/stdout"], stdout=subprocess.PIPE)
    check_equal((status, stdout), (1, b""), "exit status and standard output, messages on the console")
    check(shown.startswith(message + b"\r"), f"standard error's console showed {shown[:80]!r}")
    # Into a file or a pipe the message is the UTF-8 bytes as they are.
    t.expect([NAME, "out.pal"], 1, t.program.failure(message.decode()), ["out.pal"])
    check_equal(t.read("out.pal"), b"old", "the output after the refusal into a pipe")
    with open(t.dir / "messages.txt", "wb") as messages:
        check_equal(t.run(NAME, "out.pal", stdout=messages)[0], 1, "exit status into a file")
    check_equal(t.read("messages.txt"), t.program.failure(message.decode()), "messages.txt")


@case(windows_only=True)
def reads_and_writes_the_standard_handles_by_their_posix_names(t):
    # Before, wine opened /dev/stdin and /dev/stdout in its own server, whose
    # standard streams are not the run's: the input was empty and the output
    # went nowhere the caller could see, with exit status 0.
    data = t.program.sample(3001, 41)
    palette = t.program.expected(data)
    t.write("in.bin", data)
    process = t.program.start(["/dev/stdin", "out.pal"], t.dir, stdin=subprocess.PIPE)
    check_equal((finish(process, data), process.returncode), ((b"", b""), 0), "run from a pipe")
    check_equal(t.read("out.pal"), palette, "the palette from a pipe")
    with open(t.dir / "in.bin", "rb") as given:
        check_equal(t.run("/dev/stdin", "/dev/stdout", stdin=given), (0, palette, b""), "run from a file to a pipe")
    t.write("all.pal", b"old")
    with open(t.dir / "all.pal", "ab") as appended:
        check_equal(t.run("in.bin", "/dev/stdout", stdout=appended), (0, None, b""), "run appending to all.pal")
    check_equal(t.read("all.pal"), b"old" + palette, "all.pal, appended to")
    # cmd's redirections, as a batch script makes them.
    check_equal(through_cmd(t, ["in.bin", "/dev/stdout"], ">> all.pal"), (0, b"", b""), "run >> all.pal in cmd")
    check_equal(t.read("all.pal"), b"old" + palette + palette, "all.pal, appended to by cmd")
    # A refusal goes to standard error, and leaves standard output's file
    # as it was.
    with open(t.dir / "all.pal", "ab") as appended:
        status, _, stderr = t.run("missing.bin", "/dev/stdout", stdout=appended)
    check_equal((status, stderr), (1, t.program.failure('Can\'t open "missing.bin"')), "refusal into /dev/stdout")
    check_equal(t.read("all.pal"), b"old" + palette + palette, "all.pal after the refusal")
    check_equal(t.listing(), ["all.pal", "in.bin", "out.pal"], "files after the runs")


@case(windows_only=True)
def the_output_s_own_file_through_dev_stdout_is_refused(t):
    # palconv f.bin /dev/stdout >> f.bin would read its own output back
    # until the disk is full. Told by what file cmd's handle is open on:
    # wine gives no identity to a handle it makes of a POSIX file, so cmd
    # makes the redirection here.
    data = t.program.sample(2001, 42)
    t.write("f.bin", data)
    message = 'Can\'t use "/dev/stdout" as both input and output'
    check_equal(through_cmd(t, ["f.bin", "/dev/stdout"], ">> f.bin"), (1, b"", t.program.failure(message)),
                "run of f.bin /dev/stdout >> f.bin")
    check_equal(t.read("f.bin"), data, "f.bin after the refusal")
    check_equal(t.listing(), ["f.bin"], "files after the refusal")


def patch_of_four(t):
    """A hex palette of 4 entries, and the file its words go back into."""
    t.write("p.hex", hex_palette([(255, 0, 0), (0, 255, 0), (0, 0, 255), (255, 255, 255)]))
    data = bytes(range(256)) * 4
    t.write("f.bin", data)
    return ["--offset=100", "--count=4", "p.hex"], data


@case(windows_only=True, only="unpalconv")
def a_patch_that_would_read_its_own_output_is_refused(t):
    # unpalconv --into=f.bin ... /dev/stdout >> f.bin reads back what it
    # appends; only an output replaced through a new file may be the file
    # patched, as it still is.
    options, data = patch_of_four(t)
    message = 'Can\'t use "f.bin" as both --into and output: it would be written as it is read'
    check_equal(through_cmd(t, ["--into=f.bin"] + options + ["/dev/stdout"], ">> f.bin"),
                (1, b"", t.program.failure(message)), "run of --into=f.bin /dev/stdout >> f.bin")
    check_equal(t.read("f.bin"), data, "f.bin after the refusal")
    check_equal(t.listing(), ["f.bin", "p.hex"], "files after the refusal")
    t.expect(["--into=f.bin"] + options + ["f.bin"], 0, b"", ["f.bin", "p.hex"])
    check(t.read("f.bin") != data and len(t.read("f.bin")) == len(data), "f.bin patched in place")


@case(windows_only=True, only="unpalconv")
def the_same_pipe_as_into_and_output_is_refused_before_either_is_opened(t):
    # The server has one instance, which receives: a run that opened --into
    # would take its only connection. However either is spelled, the run is
    # refused before anything is read, and the server still has its one
    # connection to give.
    options, data = patch_of_four(t)
    server, name = serve_pipe(t, "receive", "received.bin")
    try:
        for into, output in [("\\\\.\\pipe\\" + name, "\\\\.\\pipe\\" + name),
                             ("//./PIPE/" + name.upper(), "\\??\\pipe\\" + name),
                             ("\\\\.\\GLOBALROOT\\Device\\NamedPipe\\" + name, "\\\\?\\pipe\\" + name)]:
            message = f'Can\'t use "{into}" as both --into and output: it would be written as it is read'
            t.expect([f"--into={into}"] + options + [output], 1, t.program.failure(message), ["f.bin", "p.hex"])
            check_equal(t.read("f.bin"), data, f"f.bin after --into={into} {output}")
        # A handle on the pipe, as cmd's > makes it, is the same pipe as its name.
        status, stdout, stderr = through_cmd(t, [f"--into=\\\\.\\pipe\\{name}"] + options + ["/dev/stdout"],
                                             f"> \\\\.\\pipe\\{name}")
        # Wine's cmd says a word of its own first.
        message = t.program.failure(f'Can\'t use "\\\\.\\pipe\\{name}" as both --into and output:'
                                    ' it would be written as it is read')
        check_equal((status, stdout), (1, b""), "run --into the pipe that cmd's > opened")
        check(stderr.endswith(message), f"the message for --into the pipe that cmd's > opened: {stderr!r}")
        server.communicate(timeout=TIMEOUT)
        check_equal(server.returncode, 0, "pipe server status")
        check_equal(t.read("received.bin"), b"", "what the pipe received")
    finally:
        if server.poll() is None:
            server.kill()
            server.communicate()
    check_equal(t.listing(), ["f.bin", "p.hex", "received.bin"], "files after the refusals")
