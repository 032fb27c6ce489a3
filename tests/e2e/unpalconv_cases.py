"""unpalconv's own cases: which inputs are palettes, and what a refusal
leaves behind. The code table is unit-tested; these check whole runs."""

import os
import subprocess

from e2e_harness import TIMEOUT, TRAILED_SIZE, case, check_equal, finish, random_bytes, words_of

# The entries whose words a stream output gets at a time.
BLOCK_ENTRIES = 32768
ENTRY_COUNT_REFUSED = '"{}" is not a palette: its entry count {} is not 1 to 256'
PART_ENTRY_REFUSED = '"{}" is not a palette: {} bytes is not a whole number of 3-byte entries'


def trailed(count, seed):
    return random_bytes(768, seed) + count.to_bytes(2, "big") + b"\x00\x07"


@case(only="unpalconv")
def converts_palettes_of_any_length(t):
    # Whole entries, none included; 772 bytes is 256 entries and a trailer.
    for data in [b"", random_bytes(3, 1), random_bytes(768, 2), random_bytes(771, 3), trailed(16, 4),
                 trailed(256, 5), random_bytes(3 * 1000, 6)]:
        t.write("in.pal", data)
        t.expect(["in.pal", "out.bin"], 0, b"", ["in.pal", "out.bin"])
        check_equal(t.read("out.bin"), words_of(data), f"words for {len(data)} bytes")


def refusals():
    return [(random_bytes(size, size), PART_ENTRY_REFUSED.format("in.pal", size)) for size in [1, 2, 769, 770]] + [
        (trailed(count, count), ENTRY_COUNT_REFUSED.format("in.pal", count)) for count in [0, 257]]


@case(only="unpalconv")
def refuses_what_is_not_a_palette(t):
    # A file is not replaced, and a stream output gets nothing: the input's
    # size is known before a byte of it is read.
    for data, message in refusals():
        t.write("in.pal", data)
        t.write("out.bin", b"old")
        t.expect(["in.pal", "out.bin"], 1, t.program.failure(message), ["in.pal", "out.bin"])
        check_equal(t.read("out.bin"), b"old", f"output after {len(data)} bytes")
        if t.program.windows:
            continue  # no path names standard output there
        with open(t.dir / "stream.bin", "wb") as stdout:
            process = t.program.start(["in.pal", "/dev/stdout"], t.dir, stdout=stdout)
            captured = finish(process)
        check_equal((process.returncode, captured), (1, (None, t.program.failure(message))),
                    f"run of {len(data)} bytes into standard output")
        check_equal(t.read("stream.bin"), b"", f"standard output after {len(data)} bytes")
        (t.dir / "stream.bin").unlink()


@case(posix_only=True, only="unpalconv")
def refuses_what_is_not_a_palette_through_a_pipe(t):
    # Through a pipe the size is known only at the end: a stream output gets
    # nothing within the first block of 32,768 entries, and then each whole
    # block before the cut-short end; a file is not replaced.
    cases = [(data, message.replace('"in.pal"', '"/dev/stdin"'), b"") for data, message in refusals()]
    for entries in [30000, 40000]:
        long_input = random_bytes(3 * entries + 2, 9)
        cases.append((long_input, PART_ENTRY_REFUSED.format("/dev/stdin", len(long_input)),
                      words_of(long_input[:3 * (entries // BLOCK_ENTRIES * BLOCK_ENTRIES)])))
    for data, message, sent in cases:
        t.write("out.bin", b"old")
        for output in ["out.bin", "/dev/stdout"]:
            with open(t.dir / "stream.bin", "wb") as stdout:
                process = t.program.start(["/dev/stdin", output], t.dir, stdin=subprocess.PIPE, stdout=stdout)
                _, stderr = finish(process, data)
            to_stream = output == "/dev/stdout"
            check_equal(process.returncode, 1, f"status for {len(data)} bytes into {output}")
            check_equal(stderr, t.program.failure(message) if to_stream else b"", f"standard error into {output}")
            check_equal(t.read("out.bin"), b"old", f"file output after {len(data)} bytes")
            check_equal(t.read("stream.bin"), sent if to_stream else t.program.failure(message),
                        f"standard output for {len(data)} bytes into {output}")
    os.unlink(t.dir / "stream.bin")
