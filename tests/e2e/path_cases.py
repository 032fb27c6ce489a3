"""What a run does with the paths it is given: too few or too many, missing,
unusable, spelled oddly, long, or naming one file twice; and what the output
path holds once the run is done, whatever else runs beside it."""

import os
import subprocess

from e2e_harness import TIMEOUT, Skipped, case, check, check_equal, finish
from output_path import limit_file_size


@case()
def wrong_argument_count(t):
    # Options come only before the two paths: "-x" after them is a third.
    t.write("in.bin", t.program.small)
    t.write("out.pal", b"old")
    # Fewer than three arguments get the usage text alone, as they always have.
    for args, fault in [([], None), (["in.bin"], None), (["--"], None),
                        (["in.bin", "out.pal", "extra"], "expected two paths, found 3"),
                        (["in.bin", "new.pal", "-x"], '"-x" comes after a path: options go before the paths')]:
        said = t.program.text(fault) if fault else b""
        t.expect(args, 2, said + t.program.usage(), ["in.bin", "out.pal"])
        check_equal(t.read("out.pal"), b"old", "output after wrong argument count")


@case()
def replaces_existing_output(t):
    t.write("in.bin", t.program.small)
    t.write("out.pal", b"\x55" * 5000)
    t.expect(["in.bin", "out.pal"], 0, b"", ["in.bin", "out.pal"])
    check_equal(t.read("out.pal"), t.program.expected(t.program.small), "replaced output")


@case(posix_only=True)
def replaces_symbolic_link_not_its_target(t):
    t.write("in.bin", t.program.small)
    t.write("target.pal", b"keep me")
    os.symlink("target.pal", t.dir / "out.pal")
    t.expect(["in.bin", "out.pal"], 0, b"", ["in.bin", "out.pal", "target.pal"])
    check(not (t.dir / "out.pal").is_symlink(), "output is still a symbolic link")
    check_equal(t.read("out.pal"), t.program.expected(t.program.small), "new output")
    check_equal(t.read("target.pal"), b"keep me", "link target")


@case()
def paths_are_taken_as_given(t):
    # Leading dashes, spaces and any Unicode are parts of a path.
    names = ["-in.bin", "my colours.bin", "café.bin", "палитра.bin", "調色板.bin", "🎨.bin"]
    for i, name in enumerate(names):
        data = t.program.sample(300 + i, i)
        t.write(name, data)
        output = name.replace(".bin", ".pal")
        t.expect([name, output], 0, b"", [name, output])
        check_equal(t.read(output), t.program.expected(data), f"palette from {name}")
        (t.dir / name).unlink()
        (t.dir / output).unlink()


@case()
def missing_input(t):
    t.write("out.pal", b"old")
    for name in ["missing.bin", "no such dir/missing colours.bin", "ёлка.bin"]:
        t.expect([name, "out.pal"], 1, t.program.failure(f'Can\'t open "{name}"'), ["out.pal"])
        check_equal(t.read("out.pal"), b"old", "output after missing input")


@case()
def output_cannot_be_created(t):
    t.write("in.bin", t.program.small)
    (t.dir / "a dir").mkdir()
    files = ["a dir", "in.bin"]
    names = ["missing dir/out.pal", "a dir", "ü/out.pal", "in.bin/out.pal"]
    if not t.program.windows:
        # A loop of links names nothing that could be worked out: it is not
        # replaced as if it were a file.
        os.symlink("loop", t.dir / "loop")
        files.append("loop")
        names.append("loop")
    for name in names:
        t.expect(["in.bin", name], 1, t.program.failure(t.program.cant_open(name)), files)
    if not t.program.windows:
        check_equal(os.readlink(t.dir / "loop"), "loop", "the loop of links")
    check_equal(list((t.dir / "a dir").iterdir()), [], "directory given as output")


@case()
def directory_as_input(t):
    # On Linux a directory opens but cannot be read; on Windows it cannot be
    # opened at all.
    (t.dir / "colours").mkdir()
    t.write("out.pal", b"old")
    message = 'Can\'t open "colours"' if t.program.windows else 'Can\'t read "colours"'
    t.expect(["colours", "out.pal"], 1, t.program.failure(message), ["colours", "out.pal"])
    check_equal(t.read("out.pal"), b"old", "output after read error")


@case(posix_only=True)
def write_failure(t):
    # Fails in the padding of a short palette and in the middle of a long one,
    # whether or not the caller ignores the file-size signal.
    cant_write = t.program.failure('Can\'t write "out.pal"')
    # palconv's short palette is all padding; unpalconv's output is never
    # padded, so a few hundred bytes stand in for it. A limit of a few bytes
    # would stop a command prefix such as valgrind first.
    small = t.program.small if t.program.name == "palconv" else t.program.sample(1500, 1)
    short = len(t.program.expected(small)) // 2
    for data, limit, ignore_signal in [
        (small, short, True),
        (t.program.sample(1 << 20, 1), 1 << 16, True),
        (small, short, False),
        (t.program.sample(1 << 20, 1), 1 << 16, False),
    ]:
        t.write("in.bin", data)
        t.write("out.pal", b"old")
        t.expect(["in.bin", "out.pal"], 1, cant_write, ["in.bin", "out.pal"],
                 preexec_fn=limit_file_size(limit, ignore_signal))
        check_equal(t.read("out.pal"), b"old", "output after write failure")


def same_file_spellings(t):
    """Pairs of paths that both name data.bin, with the links they need made."""
    spellings = [("data.bin", "data.bin"), ("data.bin", "./data.bin"),
                 ("data.bin", str(t.dir / "data.bin")), ("sub/../data.bin", "data.bin")]
    if t.program.windows:
        spellings += [("data.bin", "DATA.BIN"), ("sub\\..\\data.bin", "sub/../Data.Bin")]
    else:
        os.link(t.dir / "data.bin", t.dir / "hard.bin")
        os.symlink("data.bin", t.dir / "soft.bin")
        spellings += [("data.bin", "hard.bin"), ("data.bin", "soft.bin"), ("soft.bin", "data.bin")]
    return spellings


@case()
def same_file_is_refused(t):
    data = t.program.sample(1000, 2)
    t.write("data.bin", data)
    (t.dir / "sub").mkdir()
    spellings = same_file_spellings(t)
    files = t.listing()
    for input_name, output_name in spellings:
        message = f'Can\'t use "{output_name}" as both input and output'
        t.expect([input_name, output_name], 1, t.program.failure(message), files)
        check_equal(t.read("data.bin"), data, f"file after {input_name} {output_name}")


@case(posix_only=True, root=True)
def append_only_directory_keeps_only_whole_files(t):
    # Entries of a directory that only takes new names cannot be removed or
    # replaced: an existing output is refused before anything is made, and
    # a new one appears whole.
    (t.dir / "logs").mkdir()
    (t.dir / "logs" / "old.pal").write_bytes(b"old")
    if subprocess.run(["chattr", "+a", "logs"], cwd=t.dir, capture_output=True, timeout=TIMEOUT).returncode != 0:
        raise Skipped("chattr +a is not supported here")
    try:
        data = t.program.sample(1000, 18)
        t.write("in.bin", data)
        t.expect(["in.bin", "logs/old.pal"], 1, t.program.failure(t.program.cant_open("logs/old.pal")),
                 ["in.bin", "logs"])
        if t.program.named_temporaries:
            # A named file of its own could never be removed again there.
            t.expect(["in.bin", "logs/new.pal"], 1, t.program.failure(t.program.cant_open("logs/new.pal")),
                     ["in.bin", "logs"])
        else:
            t.expect(["in.bin", "logs/new.pal"], 0, b"", ["in.bin", "logs"])
            check_equal((t.dir / "logs" / "new.pal").read_bytes(), t.program.expected(data), "new output")
        expected = ["old.pal"] if t.program.named_temporaries else ["new.pal", "old.pal"]
        check_equal(sorted(p.name for p in (t.dir / "logs").iterdir()), expected, "logs")
        check_equal((t.dir / "logs" / "old.pal").read_bytes(), b"old", "old output")
    finally:
        subprocess.run(["chattr", "-a", "logs"], cwd=t.dir, check=True, timeout=TIMEOUT)


@case(posix_only=True)
def output_path_as_long_as_the_system_takes(t):
    # A relative path of 4090 bytes, most of it the directory: a path to a
    # file of the program's own beside the output would not fit.
    components = ["d" * 200] * 20 + ["e" * 50]
    directory = os.open(t.dir, os.O_RDONLY)
    try:
        for component in components:
            os.mkdir(component, dir_fd=directory)
            inner = os.open(component, os.O_RDONLY, dir_fd=directory)
            os.close(directory)
            directory = inner
        name = "p" * (4090 - len("/".join(components)) - 1)
        path = "/".join(components) + "/" + name
        data = t.program.sample(600, 19)
        t.write("in.bin", data)
        check_equal(len(path.encode()), 4090, "length of the path")
        t.expect(["in.bin", path], 0, b"", [components[0], "in.bin"])
        with open(os.open(name, os.O_RDONLY, dir_fd=directory), "rb") as output:
            check_equal(output.read(), t.program.expected(data), "palette at the end of the long path")
        check_equal(sorted(os.listdir(directory)), [name], "the innermost directory")
    finally:
        os.close(directory)


@case()
def concurrent_runs_leave_one_whole_palette(t):
    inputs = [t.program.sample(1 << 19, 10 + i) for i in range(8)]
    for i, data in enumerate(inputs):
        t.write(f"in{i}.bin", data)
    processes = [t.program.start([f"in{i}.bin", "out.pal"], t.dir) for i in range(len(inputs))]
    for process in processes:
        stdout, stderr = finish(process)
        check_equal((process.returncode, stdout, stderr), (0, b"", b""), "concurrent run")
    check(t.read("out.pal") in [t.program.expected(data) for data in inputs], "output is not one whole palette")
    check_equal(len(t.listing()), len(inputs) + 1, "files after concurrent runs")
