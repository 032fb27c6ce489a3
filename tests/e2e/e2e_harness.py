"""The end-to-end harness: runs a built program as a user would, in a fresh
empty directory per case, and checks the bytes it leaves there, its standard
output, its standard error and its exit status.

Each program is described by its byte model (what output an input must
give) and its texts, so that one table of cases about the output path runs
against every program that shares it. The program is run through the command
prefix in PALCONV_PREFIX when that is set (for example "valgrind -q
--vgdb=no --error-exitcode=99"), and through the `--emulator` given by the
build (wine or qemu). A case that leaves valgrind's gdb-server files in the
temporary directory fails.

Cases that name paths in /dev run, when the harness is root, inside a
private mount namespace with a throwaway /dev, so that a faulty build can
never touch the machine's own; as any other user they run as they are, since
nobody else may change /dev. Cases that need root skip elsewhere.
"""

import argparse
import dataclasses
import errno
import functools
import operator
import os
import random
import re
import shlex
import shutil
import stat
import struct
import subprocess
import sys
import tempfile
import time
from pathlib import Path

SKIPPED = 77
TIMEOUT = 120
NOBODY = 65534
ROOT = Path(__file__).resolve().parents[2]

# The eight levels, each shared by an even code and the odd code above it.
LEVELS = bytes.fromhex("00 00 20 20 4A 4A 6A 6A 94 94 BD BD DE DE FF FF")
PALETTE_SIZE = 256 * 3


def random_bytes(count, seed):
    return random.Random(seed).randbytes(count)


def entry_of(word):
    return bytes(LEVELS[(word >> (4 * field)) % 16] for field in range(3))


# The entry for every 12-bit value, worked out field by field above.
ENTRIES = [entry_of(word) for word in range(4096)]


def palette_of(data):
    """The palette for colour words `data`."""
    if len(data) % 2:
        data += b"\0"
    words = memoryview(data).cast("H") if sys.byteorder == "little" else \
        [data[i] | data[i + 1] << 8 for i in range(0, len(data), 2)]
    out = b"".join([ENTRIES[word & 0xFFF] for word in words])
    return out + bytes(max(0, PALETTE_SIZE - len(out)))


def nearest_code(value):
    """The even code whose level is nearest to `value`; the lower on a tie."""
    return min(range(0, 16, 2), key=lambda code: (abs(LEVELS[code] - value), code))


CODES = [nearest_code(value) for value in range(256)]
TRAILED_SIZE = PALETTE_SIZE + 4


def words_of(palette):
    """The colour words for a palette: whole 3-byte entries, or 256 entries
    and a trailer that holds how many of them count."""
    if len(palette) == TRAILED_SIZE:
        palette = palette[:3 * int.from_bytes(palette[PALETTE_SIZE:PALETTE_SIZE + 2], "big")]
    whole = len(palette) - len(palette) % 3
    red, green, blue = palette[0:whole:3], palette[1:whole:3], palette[2:whole:3]
    out = bytearray(2 * (whole // 3))
    out[0::2] = bytes(CODES[r] | CODES[g] << 4 for r, g in zip(red, green))
    out[1::2] = bytes(CODES[b] for b in blue)
    return bytes(out)


class Failure(Exception):
    pass


class Skipped(Exception):
    pass


def check(condition, what):
    if not condition:
        raise Failure(what)


def check_equal(actual, expected, what):
    if actual != expected:
        raise Failure(f"{what}:\n  expected {expected!r}\n  actual   {actual!r}")


def wait_until(condition, what, timeout=TIMEOUT, interval=0.005):
    """The first true value of `condition()`, looked at every `interval`
    seconds, for a state that nothing announces (a process's, a pipe's);
    fails the case if `what` has not come within `timeout` seconds."""
    deadline = time.monotonic() + timeout
    while not (value := condition()):
        if time.monotonic() > deadline:
            raise Failure(f"{what} did not come within {timeout} s")
        time.sleep(interval)
    return value


def stuck(process, what):
    """Kills `process`, which has not done what it should have in time, and
    gives the failure that says `what` and what the run printed."""
    process.kill()
    try:
        stdout, stderr = process.communicate(timeout=10)
    except subprocess.TimeoutExpired:  # what the run started still holds its streams
        stdout = stderr = b"(not known: its streams are still held)"
    return Failure(f"{what}; the run was killed, having printed {stdout!r} on its standard output and {stderr!r}"
                   " on its standard error")


def ended(process, what):
    """The failure that says `what` of the run `process`, which has ended,
    with its exit status and what it printed."""
    stdout, stderr = finish(process, timeout=10)
    return Failure(f"{what}: the run ended with status {process.returncode}, having printed {stdout!r} on its"
                   f" standard output and {stderr!r} on its standard error")


def finish(process, data=None, timeout=TIMEOUT):
    """The standard output and error of `process` (None for a stream it got
    no pipe for) once it has ended, with `data` written to its standard
    input. A run still going after `timeout` seconds is killed and fails
    the case."""
    try:
        return process.communicate(data, timeout=timeout)
    except subprocess.TimeoutExpired:
        raise stuck(process, f"the run did not end within {timeout} s") from None


# The usage text's line for the option, the same in both programs.
FORMAT_LINE = "    [--format=NAME] before the paths, NAME one of raw, act, jasc, gpl, riff, hex, paintnet, png, aco, ase"


class Palconv:
    name = "palconv"
    small = b"\x21\x03"
    usage_lines = ["  Usage:", "    .exe input.bin output.pal", FORMAT_LINE, "",
                   "  palconv {version}: colour words to an RGB palette", "  last update 25.08.10"]
    option_lines = ["  -f, --format=NAME  write the palette as NAME, not as the output's name tells",
                    "  --offset=N         convert the words from byte N of the input (0x for hex)",
                    "  --count=K          convert K words from there, not all to the end"]
    cant_open_output = 'Cant open "{}"'

    @staticmethod
    def sample(count, seed):
        return random_bytes(count, seed)

    expected = staticmethod(palette_of)


class Unpalconv:
    name = "unpalconv"
    small = b"\x00\x20\x20"
    usage_lines = ["  Usage:", "    unpalconv input.pal output.bin", FORMAT_LINE, "",
                   "  unpalconv {version}: an RGB palette back to colour words"]
    option_lines = ["  -f, --format=NAME  read the palette as NAME, not as its content or name tells",
                    "  --into=FILE        write FILE with the palette's words patched in",
                    "  --offset=N         patch them in from byte N of FILE (0x for hex), not 0",
                    "  --count=K          patch K words (a raw palette, padded to 256, needs it)"]
    cant_open_output = 'Can\'t open "{}"'

    @staticmethod
    def sample(count, seed):
        """A palette of whole entries, about `count` bytes."""
        return random_bytes(count - count % 3, seed)

    expected = staticmethod(words_of)


class Palfind:
    """palfind writes no file: only its own cases run against it."""
    name = "palfind"
    small = b"\x21\x03"
    usage_lines = ["  Usage:", "    palfind FILE", "    palfind --show [--offset=N] [--count=K] FILE",
                   "    palfind --palette=PALETTE [--format=NAME] FILE",
                   "    [--lines=K] [--colour=auto|always|never] before FILE",
                   "    NAME one of raw, act, jasc, gpl, riff, hex, paintnet, png, aco, ase", "",
                   "  palfind {version}: where colour words lie in a file"]
    cant_open_output = 'Can\'t open "{}"'

    @staticmethod
    def sample(count, seed):
        return random_bytes(count, seed)

    expected = None


PROGRAMS = {model.name: model for model in (Palconv, Unpalconv, Palfind)}
# The programs that write an output, whose path the shared cases are about.
WRITERS = ("palconv", "unpalconv")


class Program:
    """The program under test, what it makes of its input, and how to start
    it."""

    def __init__(self, model, path, emulator, windows, version, helpers, named_temporaries):
        prefix = shlex.split(os.environ.get("PALCONV_PREFIX", ""))
        self.model = model
        self.name = model.name
        self.small = model.small
        self.prefixed = bool(prefix or emulator)
        self.path = path
        self.emulator = emulator
        self.command = prefix + emulator + [path]
        self.windows = windows
        self.version = version
        self.helpers = Path(helpers) if helpers else None
        self.named_temporaries = named_temporaries

    def sample(self, count, seed):
        return self.model.sample(count, seed)

    def expected(self, data):
        return self.model.expected(data)

    def helper(self, name, *args, **options):
        """Starts one of the build's Windows helper programs."""
        command = self.emulator + [str(self.helpers / f"{name}.exe"), *args]
        return subprocess.Popen(command, stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                                stderr=subprocess.PIPE, **options)

    def text(self, *lines):
        """Lines as the program prints them on its platform."""
        end = "\r\n" if self.windows else "\n"
        return "".join(line + end for line in lines).encode()

    def usage(self):
        return self.text(*(line.format(version=self.version) for line in self.model.usage_lines))

    def help(self):
        """What --help prints: the usage text, then a line for each option."""
        return self.usage() + self.text(*self.model.option_lines)

    def failure(self, message):
        return self.text(message) + self.usage()

    def cant_open(self, output):
        """The message for an output that cannot be opened."""
        return self.model.cant_open_output.format(output)

    def start(self, args, cwd, wrapper=(), **options):
        streams = {"stdin": subprocess.DEVNULL, "stdout": subprocess.PIPE, "stderr": subprocess.PIPE}
        streams.update(options)
        return subprocess.Popen(
            list(wrapper) + self.command + [os.fsencode(a) for a in args],
            cwd=cwd,
            **streams,
        )

    def run(self, args, cwd, **options):
        process = self.start(args, cwd, **options)
        stdout, stderr = finish(process)
        return process.returncode, stdout, stderr


class Case:
    """One fresh directory and the program to run in it."""

    def __init__(self, program, directory):
        self.program = program
        self.dir = Path(directory)

    def write(self, name, data):
        (self.dir / name).write_bytes(data)

    def read(self, name):
        return (self.dir / name).read_bytes()

    def listing(self):
        return sorted(p.name for p in self.dir.iterdir())

    def run(self, *args, **options):
        return self.program.run(list(args), self.dir, **options)

    def expect(self, args, status, stdout, files, stderr=b"", **options):
        """Runs the program and checks all it shows: status, both streams and
        the names left in the directory."""
        actual_status, actual_stdout, actual_stderr = self.run(*args, **options)
        check_equal(actual_stdout, stdout, f"standard output of {args}")
        check_equal(actual_stderr, stderr, f"standard error of {args}")
        check_equal(actual_status, status, f"exit status of {args}")
        check_equal(self.listing(), sorted(files), f"files after {args}")


@dataclasses.dataclass(frozen=True)
class Registered:
    """A case and what it needs. `only` names the one program it is about
    (None: it holds for every program); `lock` names a resource that no two
    cases may use at once, such as the wine prefix's drive letters.
    `direct`: the case must reach the program itself (under strace, as
    process 1, with the signals the C library keeps), which no emulator or
    command prefix lets it; `without_proc`: it runs the program without
    /proc, which a sanitizer's run-time cannot start without either;
    `small_memory`: it runs the program within a few MiB of address space,
    where a sanitizer's run-time cannot start at all."""
    function: object
    posix_only: bool = False
    private_dev: bool = False
    root: bool = False
    windows_only: bool = False
    direct: bool = False
    without_proc: bool = False
    small_memory: bool = False
    only: str = None
    lock: str = None


CASES = {}


def case(**needs):
    """Registers a case with what it needs (the fields of Registered)."""
    def register(function):
        CASES[function.__name__] = Registered(function, **needs)
        return function

    return register


def traced_environment(t):
    """The environment for running the program under strace, where a leak
    checker cannot work; skips the case where there is no strace. Only a
    case registered `direct` has the program itself to trace."""
    if not shutil.which("strace"):
        raise Skipped("needs strace (Debian's strace)")
    return dict(os.environ, ASAN_OPTIONS=":".join(filter(None, [os.environ.get("ASAN_OPTIONS"), "detect_leaks=0"])))


def as_nobody():
    os.setgroups([])
    os.setgid(NOBODY)
    os.setuid(NOBODY)


def users(t):
    """How to run the program: as the harness's own user, and as nobody too
    where the harness is root. The directory is opened up for nobody."""
    if os.geteuid() != 0:
        return [("as the user", None)]
    t.dir.chmod(0o777)
    return [("as root", None), ("as nobody", as_nobody)]


# A POSIX access control list in the kernel's form: a version, then a tag,
# permissions and an id for each entry, in this order of tags.
ACL = "system.posix_acl_access"
DEFAULT_ACL = "system.posix_acl_default"
USER_OBJ, USER, GROUP_OBJ, GROUP, MASK, OTHER = 0x01, 0x02, 0x04, 0x08, 0x10, 0x20
NO_ID = 0xFFFFFFFF


def acl_value(*entries):
    """The list of (tag, id, permissions) entries, as the attribute holds it;
    an id of None for the entries that have none."""
    ordered = sorted(entries, key=lambda entry: (entry[0], entry[1] or 0))
    return struct.pack("<I", 2) + b"".join(struct.pack("<HHI", tag, permissions, NO_ID if user is None else user)
                                           for tag, user, permissions in ordered)


def access_of(path):
    """(owner, group, entries) of `path`: its list's entries, or those its
    mode stands for where it has none."""
    status = os.stat(path, follow_symlinks=False)
    try:
        value = os.getxattr(path, ACL, follow_symlinks=False)
    except OSError as error:
        if error.errno not in (errno.ENODATA, errno.EOPNOTSUPP):
            raise
        mode = status.st_mode
        return status.st_uid, status.st_gid, [(USER_OBJ, NO_ID, mode >> 6 & 7), (GROUP_OBJ, NO_ID, mode >> 3 & 7),
                                              (OTHER, NO_ID, mode & 7)]
    entries = [struct.unpack_from("<HHI", value, 4 + 8 * i) for i in range((len(value) - 4) // 8)]
    return status.st_uid, status.st_gid, [(tag, user, permissions) for tag, permissions, user in entries]


def permitted(access, user, groups):
    """What `user`, a member of `groups`, may do with a file of `access`
    (from access_of), bit by bit as the kernel judges it."""
    owner, group, entries = access
    mask = next((p for tag, _, p in entries if tag == MASK), 7)
    if user == owner:
        return next(p for tag, _, p in entries if tag == USER_OBJ)
    named = [p for tag, u, p in entries if tag == USER and u == user]
    if named:
        return named[0] & mask
    matched = [p for tag, g, p in entries if (tag == GROUP_OBJ and group in groups) or (tag == GROUP and g in groups)]
    if matched:
        return functools.reduce(operator.or_, matched) & mask
    return next(p for tag, _, p in entries if tag == OTHER)


def wider_access(old, new):
    """Who may do more with a file of access `new` than with one of `old`:
    each user named in either, the old owner, a member of either file's group
    and of each named group, and anyone else; never the new file's owner
    where that is its maker."""
    users = {u for _, _, entries in (old, new) for tag, u, _ in entries if tag == USER}
    groups = {g for _, _, entries in (old, new) for tag, g, _ in entries if tag == GROUP} | {old[1], new[1]}
    principals = [(f"user {u}", u, set()) for u in users | {old[0]}]
    principals += [(f"a member of group {g}", 4200 + i, {g}) for i, g in enumerate(sorted(groups))]
    principals.append(("anyone else", 4199, set()))
    return [f"{name} may {permitted(new, u, g):o} where it might {permitted(old, u, g):o}"
            for name, u, g in principals
            if (u != new[0] or u == old[0]) and permitted(new, u, g) & ~permitted(old, u, g)]


def dev_listing():
    return sorted((e.name, stat.S_IFMT(e.stat(follow_symlinks=False).st_mode),
                   os.readlink(e.path) if e.is_symlink() else None)
                  for e in os.scandir("/dev"))


def make_private_dev():
    """Mounts a tmpfs on /dev, in this process's own mount namespace, with the
    few links and nodes the cases name."""
    subprocess.run(["mount", "-t", "tmpfs", "palconv-dev", "/dev"], check=True, timeout=TIMEOUT)
    for name, target in [("fd", "/proc/self/fd"), ("stdin", "/proc/self/fd/0"),
                         ("stdout", "/proc/self/fd/1"), ("stderr", "/proc/self/fd/2")]:
        os.symlink(target, f"/dev/{name}")
    for name, minor in [("null", 3), ("zero", 5), ("full", 7), ("urandom", 9)]:
        os.mknod(f"/dev/{name}", stat.S_IFCHR | 0o666, os.makedev(1, minor))
        os.chmod(f"/dev/{name}", 0o666)


def project_version():
    text = (ROOT / "CMakeLists.txt").read_text()
    return re.search(r"project\(\w+ VERSION ([0-9.]+)", text).group(1)


def cases_for(program):
    return [name for name, entry in CASES.items()
            if entry.only == program or (entry.only is None and program in WRITERS)]


def build_reason(args, entry):
    """Why a build such as `args` describes can never run the case, or None:
    such a build does not register it."""
    if entry.posix_only and args.windows:
        return "needs POSIX (FIFOs, signals, links, file modes or limits)"
    if entry.windows_only and not args.windows:
        return "for the Windows program"
    if entry.direct and args.emulator:
        return "must reach the program itself, which runs under an emulator here"
    if entry.without_proc and (args.emulator or args.sanitized):
        return "needs a program that runs by itself without /proc, as a sanitizer's or an emulator's cannot"
    if entry.small_memory and (args.emulator or args.sanitized):
        return "needs a program that starts within a few MiB, as a sanitizer's or an emulator's cannot"
    return None


def registered(args):
    """The cases that a build such as `args` describes registers for its program."""
    return [name for name in cases_for(args.program) if build_reason(args, CASES[name]) is None]


def skip_reason(args, entry):
    """Why this run cannot run the case: the build's reason, where it is run
    by hand, or the machine's or the run's."""
    reason = build_reason(args, entry)
    if reason:
        return reason
    if entry.root and os.geteuid() != 0:
        return "needs root"
    if (entry.direct or entry.without_proc) and shlex.split(os.environ.get("PALCONV_PREFIX", "")):
        return "must reach the program itself, which runs under the command prefix in PALCONV_PREFIX here"
    if entry.without_proc and b"__asan_init" in Path(args.binary).read_bytes():
        return "needs a program that runs by itself without /proc, as a sanitizer's cannot"
    return None


def vgdb_files():
    """The names of valgrind's gdb-server files (its FIFOs and shared memory)
    in the directory valgrind puts them in: TMPDIR, or else /tmp."""
    try:
        return {name for name in os.listdir(os.environ.get("TMPDIR") or "/tmp") if name.startswith("vgdb-")}
    except OSError:
        return set()


def running(pid):
    try:
        os.kill(pid, 0)
    except ProcessLookupError:
        return False
    except PermissionError:
        pass
    return True


def vgdb_files_left(before):
    """The vgdb files, not among `before`, left by a valgrind that has ended:
    a run killed under valgrind leaves them behind, and a later run whose
    process gets the PID they name, as another user, cannot start. Those of
    a valgrind still running (another case's, say) are its own to remove;
    a file counts as left only if it is still there once its process is
    known to have ended."""
    directory = os.environ.get("TMPDIR") or "/tmp"
    left = []
    for name in sorted(vgdb_files() - before):
        pid = re.search(r"-(\d+)-by-", name)
        if not (pid and running(int(pid.group(1)))) and os.path.lexists(os.path.join(directory, name)):
            left.append(name)
    return left


def run_case(entry, program, name):
    """Runs the case `name` in a fresh directory; its exit status, having
    said why where it failed or skipped."""
    with tempfile.TemporaryDirectory(prefix=f"{program.name}-{name}-") as directory:
        try:
            entry.function(Case(program, directory))
        except Failure as failure:
            print(f"FAILED {name}: {failure}")
            return 1
        except subprocess.TimeoutExpired as expired:
            print(f"FAILED {name}: {expired}, having printed {expired.stdout!r} and {expired.stderr!r}")
            return 1
        except Skipped as reason:
            print(f"SKIPPED {name}: {reason}")
            return SKIPPED
    return 0


def enter_private_dev(args):
    """Runs the harness again inside a private mount namespace; returns only
    if that cannot be made."""
    namespace = ["unshare", "--mount", "--propagation", "private"]
    if subprocess.run(namespace + ["true"], capture_output=True, timeout=TIMEOUT).returncode != 0:
        return
    os.execvp(namespace[0], namespace + [sys.executable, sys.argv[0], *sys.argv[1:], "--in-private-dev"])


def main():
    parser = argparse.ArgumentParser(description="Runs one end-to-end case against a built program.")
    parser.add_argument("--list", action="store_true", help="print the names of the cases for --program")
    parser.add_argument("--list-locks", action="store_true",
                        help="print CASE=LOCK for each case of --program that holds a resource lock")
    parser.add_argument("--program", choices=sorted(PROGRAMS), default="palconv",
                        help="which program's model and texts the cases use")
    parser.add_argument("--case", help="the case to run")
    parser.add_argument("--emulator", default="", help="command that runs the program, ';'-separated")
    parser.add_argument("--windows", action="store_true", help="the program is a Windows program")
    parser.add_argument("--sanitized", action="store_true",
                        help="the program is built with a sanitizer, whose run-time needs /proc")
    parser.add_argument("--version", default=project_version(), help="the version the usage text names")
    parser.add_argument("--helpers", help="where the Windows helper programs are")
    parser.add_argument("--named-temporaries", action="store_true",
                        help="the program was built to name its new files from the start")
    parser.add_argument("--in-private-dev", action="store_true", help=argparse.SUPPRESS)
    parser.add_argument("binary", nargs="?", help="the built program")
    args = parser.parse_args()
    if args.list:
        print(";".join(registered(args)), end="")
        return 0
    if args.list_locks:
        print(";".join(f"{name}={CASES[name].lock}" for name in registered(args) if CASES[name].lock), end="")
        return 0
    if args.case not in cases_for(args.program):
        parser.error(f"--case must name one of the cases for {args.program}; --list prints them")
    if not args.binary:
        parser.error("name the built program to run")
    entry = CASES[args.case]
    reason = skip_reason(args, entry)
    if reason:
        print(f"SKIPPED {args.case}: {reason}")
        return SKIPPED
    if entry.private_dev and not args.windows and os.geteuid() == 0 and not args.in_private_dev:
        enter_private_dev(args)
        print(f"SKIPPED {args.case}: cannot make a private mount namespace for /dev")
        return SKIPPED
    if args.in_private_dev:
        make_private_dev()
    emulator = [part for part in args.emulator.split(";") if part]
    program = Program(PROGRAMS[args.program], os.path.abspath(args.binary), emulator, args.windows,
                      args.version, args.helpers, args.named_temporaries)
    before = vgdb_files()
    status = run_case(entry, program, args.case)
    left = vgdb_files_left(before)
    if left and status != 1:
        print(f"FAILED {args.case}: valgrind left its gdb-server files {', '.join(left)} in the temporary"
              " directory (run it with --vgdb=no)")
        return 1
    if status == 0:
        print(f"passed {args.case}")
    return status
