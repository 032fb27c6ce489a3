"""The Windows program's files and devices under wine: odd names, drive
letters, DOS attributes, read-only files, spellings of one device, loops of
links, and a serial port."""

import os
import subprocess

from e2e_harness import TIMEOUT, case, check_equal, finish
from output_path import windows_path, wine_prefix
from watch import Watch


@case(windows_only=True)
def names_with_lone_surrogates(t):
    # NTFS names may hold a UTF-16 surrogate without its other half, and any
    # CreateProcessW caller can pass one; it is echoed as U+FFFD.
    def hex_of(text):
        return "".join(f"{ord(c):04X}" for c in text)
    program = f'"{windows_path(t.program.path)}"'
    for args, message in [
        (["no\uD800such.bin", "out.pal"], 'Can\'t open "no\uFFFDsuch.bin"'),
        (["in.bin", "no dir\\x\uDC00.pal"], t.program.cant_open('no dir\\x\uFFFD.pal')),
        (["in.bin", "no dir\\\uD83C\uDFA8\uD83C.pal"], t.program.cant_open('no dir\\\U0001F3A8\uFFFD.pal')),
    ]:
        t.write("in.bin", t.program.small)
        command_line = " ".join([program] + [f'"{a}"' for a in args])
        launcher = t.program.helper("launch", hex_of(command_line), cwd=t.dir)
        stdout, stderr = finish(launcher)
        check_equal((launcher.returncode, stdout, stderr), (1, t.program.failure(message), b""), f"run with {args}")


@case(windows_only=True, lock="wine_devices")
def same_file_through_another_drive_letter(t):
    # Y: is made to lead to this directory, as subst or a mapped drive would.
    drive = wine_prefix(t) / "dosdevices" / "y:"
    data = t.program.sample(100, 11)
    t.write("data.bin", data)
    drive.unlink(missing_ok=True)
    drive.symlink_to(t.dir)
    try:
        for input_name, output_name in [("data.bin", "Y:\\data.bin"), ("Y:\\data.bin", "data.bin"),
                                        ("y:/DATA.bin", "data.BIN")]:
            message = f'Can\'t use "{output_name}" as both input and output'
            t.expect([input_name, output_name], 1, t.program.failure(message), ["data.bin"])
            check_equal(t.read("data.bin"), data, f"file after {input_name} {output_name}")
    finally:
        drive.unlink()


def attributes(t, name):
    """The DOS attribute letters that attrib shows for `name`."""
    result = subprocess.run(t.program.emulator + ["cmd", "/c", "attrib", name], cwd=t.dir,
                            capture_output=True, timeout=TIMEOUT)
    return "".join(sorted(set(result.stdout.decode(errors="replace").split(windows_path(t.dir))[0]) & set("HRS")))


@case(windows_only=True)
def replaced_output_keeps_hidden_and_system(t):
    t.write("in.bin", t.program.small)
    for flags, shown in [(["+h"], "H"), (["+s"], "S"), (["+h", "+s"], "HS")]:
        (t.dir / "out.pal").unlink(missing_ok=True)
        t.write("out.pal", b"old")
        for flag in flags:  # one at a time: wine's attrib keeps only the last of several
            subprocess.run(t.program.emulator + ["cmd", "/c", "attrib", flag, "out.pal"], cwd=t.dir,
                           capture_output=True, timeout=TIMEOUT, check=True)
        check_equal(attributes(t, "out.pal"), shown, f"attributes set with {flags}")
        t.expect(["in.bin", "out.pal"], 0, b"", ["in.bin", "out.pal"])
        check_equal(t.read("out.pal"), t.program.expected(t.program.small), f"palette over {shown}")
        check_equal(attributes(t, "out.pal"), shown, f"attributes after replacing {shown}")


def read_from_terminal(master, count):
    """Up to `count` bytes from a pseudo-terminal's master side, as they come."""
    import select
    received = b""
    while len(received) < count and select.select([master], [], [], 10)[0]:
        received += os.read(master, count - len(received))
    return received


@case(windows_only=True, lock="wine_devices")
def writes_into_a_serial_port_opening_it_once(t):
    # A serial port may raise or drop its control lines on every open, so a
    # device is told by its name and opened once, to write, however it is
    # named. The port is a pseudo-terminal of the case's own, which wine's
    # COM9 is made to lead to.
    import tty
    data = t.program.sample(301, 16)
    t.write("in.bin", data)
    (t.dir / "sub").mkdir()  # wine opens sub\COM9 only where sub exists
    link = wine_prefix(t) / "dosdevices" / "com9"
    master, port = os.openpty()
    try:
        tty.setraw(port)
        link.unlink(missing_ok=True)
        link.symlink_to(os.ttyname(port))
        # inotify folds an event into an identical one not yet read, so opens
        # are told apart by the closes between them.
        mask = Watch.OPEN | Watch.CLOSE_WRITE | Watch.CLOSE_NOWRITE
        for output in ["COM9", "com9.pal", "sub\\COM9", "\\\\.\\COM9", "\\\\?\\COM9", "\\??\\com9"]:
            with Watch(os.ttyname(port), mask) as watch:
                t.expect(["in.bin", output], 0, b"", ["in.bin", "sub"])
                events = [kind for kind, _ in watch.so_far()]
            check_equal(events, [Watch.OPEN, Watch.CLOSE_WRITE], f"opens and closes of the port named {output}")
            check_equal(read_from_terminal(master, len(t.program.expected(data))), t.program.expected(data), f"bytes through {output}")
    finally:
        link.unlink(missing_ok=True)
        os.close(master)
        os.close(port)


@case(windows_only=True, lock="wine_devices")
def same_device_is_refused(t):
    # However one device is spelled, and before either is opened, as on Linux
    # for /dev/null /dev/null. No port is behind COM8: only a run that opens
    # neither gets as far as the refusal.
    (t.dir / "sub").mkdir()
    for input_name, output_name in [
        ("NUL", "NUL"), ("nul", "\\\\.\\NUL"), ("NUL.txt", "\\\\?\\nul"), ("sub\\nul.bin", "\\??\\NUL"),
        ("\\\\.\\GLOBALROOT\\Device\\Null", "nul"), ("CON", "\\\\.\\CON"), ("COM8", "//./com8"),
    ]:
        message = f'Can\'t use "{output_name}" as both input and output'
        t.expect([input_name, output_name], 1, t.program.failure(message), ["sub"])


@case(windows_only=True)
def read_only_output_is_refused_at_once(t):
    # Windows never puts a file in the place of a read-only one, so the run
    # refuses it before it makes anything, rather than after retrying a
    # rename that cannot succeed.
    t.write("in.bin", t.program.small)
    t.write("out.pal", b"old")
    subprocess.run(t.program.emulator + ["cmd", "/c", "attrib", "+r", "out.pal"], cwd=t.dir,
                   capture_output=True, timeout=TIMEOUT, check=True)
    check_equal(attributes(t, "out.pal"), "R", "attributes set with +r")
    with Watch(t.dir, Watch.CREATE) as watch:
        t.expect(["in.bin", "out.pal"], 1, t.program.failure(t.program.cant_open('out.pal')), ["in.bin", "out.pal"])
        made = watch.so_far()
    check_equal(made, [], "files made beside a read-only output")
    check_equal(t.read("out.pal"), b"old", "read-only output")
    check_equal(attributes(t, "out.pal"), "R", "attributes after the run")


@case(windows_only=True)
def replaces_a_file_however_its_path_is_spelled(t):
    # The rename names the output in the form it was given, or in \\?\ form
    # once made absolute; \??\ is already that and is not made absolute.
    t.write("in.bin", t.program.small)
    path = windows_path(t.dir / "out.pal")
    for output in [path, "\\\\?\\" + path, "\\??\\" + path, "\\\\.\\" + path, "//?/" + path.replace("\\", "/")]:
        t.write("out.pal", b"old")
        t.expect(["in.bin", output], 0, b"", ["in.bin", "out.pal"])
        check_equal(t.read("out.pal"), t.program.expected(t.program.small), f"palette at {output}")


@case(windows_only=True, lock="wine_devices")
def same_device_is_refused_through_global_and_globalroot_links(t):
    # As same_device_is_refused, through the shared links and with a
    # trailing backslash, each pair in both orders.
    pairs = [
        ("NUL", "\\\\?\\Global\\nul"), ("\\??\\GLOBALROOT\\GLOBAL??\\NUL", "nul"),
        ("\\\\.\\Global\\GLOBALROOT\\Device\\Null", "NUL"), ("\\\\.\\NUL\\", "nul"),
        ("\\??\\GLOBALROOT\\Device\\Null\\", "\\\\.\\GLOBALROOT\\DosDevices\\NUL"),
        ("\\\\.\\GLOBALROOT\\DosDevices\\COM8", "COM8"), ("\\??\\Global\\COM8", "//./com8"),
    ]
    for first, second in pairs:
        for input_name, output_name in [(first, second), (second, first)]:
            message = f'Can\'t use "{output_name}" as both input and output'
            t.expect([input_name, output_name], 1, t.program.failure(message), [])


@case(windows_only=True)
def read_only_file_as_both_input_and_output(t):
    # Told as the same file before the output is refused for being
    # read-only, however it is spelled.
    data = t.program.sample(500, 21)
    t.write("ro.pal", data)
    subprocess.run(t.program.emulator + ["cmd", "/c", "attrib", "+r", "ro.pal"], cwd=t.dir,
                   capture_output=True, timeout=TIMEOUT, check=True)
    for input_name, output_name in [("ro.pal", "ro.pal"), ("ro.pal", ".\\RO.PAL"),
                                    ("\\\\?\\" + windows_path(t.dir / "ro.pal"), "sub\\..\\ro.pal")]:
        message = f'Can\'t use "{output_name}" as both input and output'
        t.expect([input_name, output_name], 1, t.program.failure(message), ["ro.pal"])
        check_equal(t.read("ro.pal"), data, f"file after {input_name} {output_name}")


@case(windows_only=True)
def loop_of_links_as_output_is_refused(t):
    # A link that leads round to itself, at once or through another, names
    # nothing that could be worked out: it is refused as on POSIX, not
    # replaced as if it were a file.
    t.write("in.bin", t.program.small)
    os.symlink("loop", t.dir / "loop")
    os.symlink("b", t.dir / "a")
    os.symlink("a", t.dir / "b")
    files = ["a", "b", "in.bin", "loop"]
    for name in ["loop", "a", "\\\\?\\" + windows_path(t.dir / "b"), ".\\LOOP"]:
        t.expect(["in.bin", name], 1, t.program.failure(t.program.cant_open(name)), files)
    check_equal([os.readlink(t.dir / n) for n in ["loop", "a", "b"]], ["loop", "b", "a"], "the loops of links")
