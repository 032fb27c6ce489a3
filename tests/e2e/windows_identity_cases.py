"""What the Windows program tells as one file: an output that cmd also gave
it as its standard output, and one named pipe given as both the input and
the output, which is told by its name before either end is opened."""

import os
import select
import subprocess

from e2e_harness import TIMEOUT, case, check_equal


def windows_path(path):
    """A path of this machine as wine's Windows programs spell it."""
    return "Z:" + str(path).replace("/", "\\")


def through_cmd(t, args, redirection):
    """Runs the program through cmd with `redirection` (such as ">> out.pal")
    after its arguments, as a batch script would; returns its status and both
    streams as cmd passes them on."""
    command = t.program.emulator + ["cmd", "/c", windows_path(t.program.path), *args, *redirection.split()]
    process = subprocess.run(command, cwd=t.dir, stdin=subprocess.DEVNULL, capture_output=True, timeout=TIMEOUT)
    return process.returncode, process.stdout, process.stderr


# A refused input for each program, with the message it gives: found by
# running each, and held by the format cases.
REFUSED_INPUTS = {
    "palconv": (["-f", "act", "empty.bin"], "empty.bin", b"",
                '"empty.bin" has no colour words: an Adobe Color Table holds 1 to 256'),
    "unpalconv": (["in.pal"], "in.pal", b"abcd",
                  '"in.pal" is not a palette: 4 bytes is not a whole number of 3-byte entries'),
}


@case(windows_only=True)
def messages_stay_out_of_an_output_that_is_cmds_standard_output(t):
    # As on Linux, the output judged by what file it is: cmd's >> and > onto
    # the output, by any spelling, send the message to standard error and
    # leave the output as cmd left it.
    arguments, name, data, refusal = REFUSED_INPUTS[t.program.name]
    t.write(name, data)
    for input_args, message in [(arguments, refusal), (["missing.bin"], "Can't open \"missing.bin\"")]:
        for output, redirection, left in [("out.pal", ">> out.pal", b"old"), ("OUT.PAL", ">> .\\out.pal", b"old"),
                                          ("out.pal", "> out.pal", b"")]:
            t.write("out.pal", b"old")
            args = input_args + [output]
            check_equal(through_cmd(t, args, redirection), (1, b"", t.program.failure(message)),
                        f"run of {args} {redirection}")
            check_equal(t.read("out.pal"), left, f"output after {args} {redirection}")
            check_equal(t.listing(), sorted([name, "out.pal"]), f"files after {args} {redirection}")
    # Standard output that is another file takes the messages, as it always has.
    t.write("out.pal", b"old")
    check_equal(through_cmd(t, ["missing.bin", "out.pal"], "> messages.txt")[:2], (1, b""), "run into messages.txt")
    check_equal(t.read("messages.txt"), t.program.failure("Can't open \"missing.bin\""), "messages.txt")
    check_equal(t.read("out.pal"), b"old", "output beside messages.txt")


PIPE_NAMES = iter(range(1 << 30))


def serve_pipe(t, mode, *arguments):
    """Starts a one-instance pipe server (tests/e2e/windows/pipe_server.cpp)
    and returns it and its pipe's name once the pipe exists."""
    name = f"palconv-identity-{os.getpid()}-{next(PIPE_NAMES)}"
    server = t.program.helper("pipe_server", mode, name, *arguments, cwd=t.dir)
    if not select.select([server.stdout], [], [], TIMEOUT)[0]:
        server.kill()
        server.communicate()
    check_equal(server.stdout.readline().strip(), b"ready", "pipe server")
    return server, name


@case(windows_only=True)
def same_pipe_as_input_and_output_is_refused_before_either_end_is_opened(t):
    # The server has one instance, which sends: a run that opened the input
    # would take its only connection, and then wait in vain for another to
    # write into. Every spelling of the pipe, in any case, in both orders, is
    # refused as on Linux the same FIFO is; then the server still has its one
    # connection to give.
    data = t.program.sample(1001, 31)
    t.write("sent.bin", data)
    server, name = serve_pipe(t, "send", "sent.bin", "close")
    try:
        upper = name.upper()
        pairs = [("\\\\.\\pipe\\" + name, "\\\\.\\pipe\\" + name),
                 ("\\\\.\\pipe\\" + name, "//./pipe/" + upper),
                 ("\\\\?\\PIPE\\" + name, "\\??\\pipe\\" + name),
                 ("\\\\.\\GLOBALROOT\\Device\\NamedPipe\\" + name, "\\\\.\\pipe\\" + upper),
                 ("\\\\?\\Global\\pipe\\" + name, "//./././pipe/" + name),
                 ("\\\\.\\x\\..\\pipe\\" + name, "\\\\?\\GLOBALROOT\\??\\pipe\\" + upper)]
        for first, second in pairs:
            for input_name, output_name in [(first, second), (second, first)]:
                message = f'Can\'t use "{output_name}" as both input and output'
                t.expect([input_name, output_name], 1, t.program.failure(message), ["sent.bin"])
        t.expect(["\\\\.\\pipe\\" + name, "out.pal"], 0, b"", ["out.pal", "sent.bin"])
        check_equal(t.read("out.pal"), t.program.expected(data), "palette from the pipe after the refusals")
        server.communicate(timeout=TIMEOUT)
        check_equal(server.returncode, 0, "pipe server status")
    finally:
        if server.poll() is None:
            server.kill()
            server.communicate()
