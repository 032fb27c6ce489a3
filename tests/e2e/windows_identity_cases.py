"""What the Windows program tells as one file without opening it: an output
that cmd also gave it as its standard output."""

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
