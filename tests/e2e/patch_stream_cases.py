"""What a patch refuses rather than lose the file it goes into: a file that
changes while it is read, an output that is that file written as it is read,
and a run out of memory."""

import os
import resource
import time

from e2e_harness import TIMEOUT, Failure, Skipped, case, check_equal, finish, random_bytes, stuck
from output_path import temporary_files
from patch_cases import check_bytes, colours_at, hex_palette, left_alone
from waits import FifoWriter


def descriptor_of(pid, name):
    """The descriptor through which process `pid` holds the file `name`, or None."""
    for fd in os.listdir(f"/proc/{pid}/fd"):
        try:
            if os.path.basename(os.readlink(f"/proc/{pid}/fd/{fd}")) == name:
                return int(fd)
        except OSError:
            continue
    return None


def wait_blocked_reading(process, name):
    """Waits, within TIMEOUT, until the run is blocked in read(2) on the file
    `name`: by then it has opened every file it opens before the palette's
    end, and looked at each."""
    deadline = time.monotonic() + TIMEOUT
    while time.monotonic() < deadline:
        if process.poll() is not None:
            raise Failure(f"the run ended before it read {name} to its end: status {process.returncode}")
        fd = descriptor_of(process.pid, name)
        try:
            with open(f"/proc/{process.pid}/syscall") as call:
                fields = call.read().split()
        except OSError:
            fields = []
        if fd is not None and len(fields) > 1 and fields[0] == "0" and int(fields[1], 16) == fd:
            return
        time.sleep(0.01)
    raise stuck(process, f"the run never waited on {name}")


ROM = random_bytes(4 << 20, 61)


def truncate(path):
    with open(path, "r+b") as rom:
        rom.truncate(100 << 10)


def rewrite_ahead(path):
    # The same size, a marker far past what the patch has read so far.
    with open(path, "r+b") as rom:
        rom.seek(3 << 20)
        rom.write(b"marker")


@case(posix_only=True, direct=True, only="unpalconv")
def refuses_a_file_changed_while_it_was_read(t):
    # The palette comes through a FIFO, held open once it is whole, so that
    # the run waits for its end having read little of the file it patches.
    palette = hex_palette(colours_at(ROM, 4096, 64))
    for change in [truncate, rewrite_ahead]:
        for output in ["copy.rom", "game.rom"]:
            for name in t.listing():
                (t.dir / name).unlink()
            t.write("game.rom", ROM)
            t.write("copy.rom", b"old")
            os.mkfifo(t.dir / "edited.hex")
            process = t.program.start(["--into=game.rom", "--offset=4096", "edited.hex", output], t.dir)
            with FifoWriter(t.dir / "edited.hex", process) as fifo:
                fifo.write(palette)
                wait_blocked_reading(process, "edited.hex")
                change(t.dir / "game.rom")
                changed = t.read("game.rom")
            stdout, stderr = finish(process)
            what = f"{change.__name__} into {output}"
            check_equal((process.returncode, stdout, stderr),
                        (1, t.program.failure('"game.rom" changed while it was read'), b""), what)
            check_equal(t.listing(), ["copy.rom", "edited.hex", "game.rom"], f"files after {what}")
            check_equal(temporary_files(t), [], f"temporary files after {what}")
            check_bytes(t.read("game.rom"), changed, f"game.rom after {what}")
            check_equal(t.read("copy.rom"), b"old", f"copy.rom after {what}")


@case(posix_only=True, only="unpalconv")
def refuses_to_patch_a_file_through_its_own_stream(t):
    # Appended to through standard output, the file would be read back as it
    # grows; a FIFO at both ends would wait on itself. Both are refused before
    # anything is read.
    rom = random_bytes(4096, 62)
    t.write("f.bin", rom)
    t.write("p.hex", hex_palette(colours_at(rom, 100, 4)))
    message = t.program.text('Can\'t use "f.bin" as both --into and output: it would be written as it is read')
    with open(t.dir / "f.bin", "ab") as appended:
        process = t.program.start(["--into=f.bin", "--offset=100", "--count=4", "p.hex", "/dev/stdout"], t.dir,
                                  stdout=appended)
        stdout, stderr = finish(process)
    check_equal((process.returncode, stdout, stderr), (1, None, message + t.program.usage()), "/dev/stdout onto f.bin")
    left_alone(t, {"f.bin": rom, "p.hex": t.read("p.hex")}, "/dev/stdout onto f.bin")
    os.mkfifo(t.dir / "ff")
    t.expect(["--into=ff", "--offset=0", "--count=4", "p.hex", "ff"], 1,
             t.program.failure('Can\'t use "ff" as both --into and output: it would be written as it is read'),
             ["f.bin", "ff", "p.hex"])


def limit_memory():
    limit = 9000 << 10
    resource.setrlimit(resource.RLIMIT_AS, (limit, limit))


@case(posix_only=True, small_memory=True, only="unpalconv")
def out_of_memory_is_a_read_fault(t):
    if t.program.prefixed:
        raise Skipped("needs the program itself within 9,000 KiB, which a command prefix is not")
    # A picture is read whole before it is decoded: more than the memory left.
    t.write("big.png", b"\x89PNG\r\n\x1a\n" + bytes(12 << 20))
    t.write("out.bin", b"old")
    t.expect(["big.png", "out.bin"], 1, t.program.failure('Can\'t read "big.png"'), ["big.png", "out.bin"],
             preexec_fn=limit_memory)
    check_equal(t.read("out.bin"), b"old", "the output after running out of memory")
