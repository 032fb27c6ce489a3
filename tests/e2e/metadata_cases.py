"""What a replaced output keeps of the file it replaces, and what a new one
gets: permission bits, owner, access lists, attributes and capabilities;
never more access for anyone than the old file gave."""

import os
import shutil
import struct
import subprocess
import threading

from e2e_harness import (ACL, DEFAULT_ACL, GROUP, GROUP_OBJ, MASK, NOBODY, OTHER, TIMEOUT, USER, USER_OBJ, Skipped,
                         access_of, acl_value, case, check, check_equal, traced_environment, wider_access)


@case(posix_only=True)
def new_output_has_default_permissions(t):
    t.write("in.bin", t.program.small)
    for umask, mode in [(0o022, 0o644), (0o077, 0o600), (0o000, 0o666)]:
        (t.dir / "out.pal").unlink(missing_ok=True)
        t.expect(["in.bin", "out.pal"], 0, b"", ["in.bin", "out.pal"],
                 preexec_fn=lambda u=umask: os.umask(u))
        check_equal(oct((t.dir / "out.pal").stat().st_mode & 0o777), oct(mode),
                    f"mode under umask {umask:03o}")


@case(posix_only=True)
def replaced_output_keeps_its_permissions(t):
    # Whatever the umask, and even where it is wider than a new file's.
    t.write("in.bin", t.program.small)
    for mode, umask in [(0o600, 0o022), (0o640, 0o077), (0o604, 0o022), (0o666, 0o077), (0o400, 0o022)]:
        t.write("out.pal", b"old")
        (t.dir / "out.pal").chmod(mode)
        t.expect(["in.bin", "out.pal"], 0, b"", ["in.bin", "out.pal"],
                 preexec_fn=lambda u=umask: os.umask(u))
        check_equal(oct((t.dir / "out.pal").stat().st_mode & 0o777), oct(mode), f"mode {mode:03o} kept")
        check_equal(t.read("out.pal"), t.program.expected(t.program.small), f"palette over mode {mode:03o}")


def access_list(t, name):
    result = subprocess.run(["getfacl", "--omit-header", "--numeric", name], cwd=t.dir,
                            capture_output=True, text=True, check=True, timeout=TIMEOUT)
    return result.stdout


@case(posix_only=True)
def replaced_output_keeps_its_access_list_and_attributes(t):
    # A 0600 file that one more user may read and write: the new file lets
    # in that user and nobody else, and keeps the file's other attributes.
    if not shutil.which("setfacl"):
        raise Skipped("needs setfacl and getfacl (Debian's acl)")
    t.write("in.bin", t.program.small)
    t.write("out.pal", b"old")
    (t.dir / "out.pal").chmod(0o600)
    subprocess.run(["setfacl", "-m", "u:1:rw", "out.pal"], cwd=t.dir, check=True, timeout=TIMEOUT)
    try:
        os.setxattr(t.dir / "out.pal", "user.origin", b"level 3 tiles")
    except OSError:
        raise Skipped("the file system here keeps no user attributes")
    acl = access_list(t, "out.pal")
    mode = (t.dir / "out.pal").stat().st_mode & 0o777
    t.expect(["in.bin", "out.pal"], 0, b"", ["in.bin", "out.pal"])
    check_equal(t.read("out.pal"), t.program.expected(t.program.small), "palette")
    check_equal(access_list(t, "out.pal"), acl, "access list")
    check_equal(oct((t.dir / "out.pal").stat().st_mode & 0o777), oct(mode), "permission bits")
    check_equal(os.getxattr(t.dir / "out.pal", "user.origin"), b"level 3 tiles", "attribute")


@case(posix_only=True, direct=True)
def access_list_that_cannot_be_copied_grants_no_more(t):
    # Where the list cannot be set on the new file, its mask (rw) must not
    # become the group's bits: the group itself had nothing.
    if not shutil.which("setfacl"):
        raise Skipped("needs setfacl and getfacl (Debian's acl)")
    environment = traced_environment(t)
    strace = ["strace", "-f", "-qq", "-o", "/dev/null"]
    t.write("in.bin", t.program.small)
    t.write("out.pal", b"old")
    (t.dir / "out.pal").chmod(0o600)
    subprocess.run(["setfacl", "-m", "u:1:rw,g::-", "out.pal"], cwd=t.dir, check=True, timeout=TIMEOUT)
    t.expect(["in.bin", "out.pal"], 0, b"", ["in.bin", "out.pal"],
             wrapper=strace + ["-e", "trace=fsetxattr", "-e", "inject=fsetxattr:error=EOPNOTSUPP"],
             env=environment)
    check_equal(oct((t.dir / "out.pal").stat().st_mode & 0o777), oct(0o600), "permission bits")


@case(posix_only=True, root=True)
def replaced_output_keeps_its_owner(t):
    # Root replacing a user's file leaves it the user's.
    t.write("in.bin", t.program.small)
    t.write("out.pal", b"old")
    os.chown(t.dir / "out.pal", 1234, 5678)
    t.expect(["in.bin", "out.pal"], 0, b"", ["in.bin", "out.pal"])
    status = (t.dir / "out.pal").stat()
    check_equal((status.st_uid, status.st_gid), (1234, 5678), "owner and group")


@case(posix_only=True, root=True, without_proc=True)
def replaces_outputs_without_proc(t):
    # Without /proc, a user who may not link a file by its handle cannot name
    # an unnamed file: the new file must be named from the start instead.
    t.dir.chmod(0o777)
    data = t.program.sample(900, 23)
    t.write("in.bin", data)
    t.write("out.pal", b"old")
    os.chown(t.dir / "out.pal", NOBODY, NOBODY)
    hide_proc = ["unshare", "--mount", "--propagation", "private", "sh", "-c",
                 'mount -t tmpfs no-proc /proc && exec setpriv --reuid=65534 --regid=65534 --clear-groups "$@"',
                 "sh"]
    for output in ["out.pal", "new.pal"]:
        t.expect(["in.bin", output], 0, b"", sorted({"in.bin", "out.pal", output}), wrapper=hide_proc)
        check_equal(t.read(output), t.program.expected(data), f"{output} without /proc")


# An old output whose group may do nothing, whose named user 2 may do less
# than the others and whose named group 3 may only write: if its list were
# lost, the group would get its mask (rw), user 2 and group 3 the others'
# read.
GUARDED_LIST = acl_value((USER_OBJ, None, 6), (USER, 1, 6), (USER, 2, 0), (GROUP_OBJ, None, 0), (GROUP, 3, 2),
                         (MASK, None, 6), (OTHER, None, 4))


def guarded_output(t, name, owner):
    t.write(name, b"old")
    os.chown(t.dir / name, owner, owner)
    try:
        os.setxattr(t.dir / name, ACL, GUARDED_LIST)
        os.setxattr(t.dir / name, "user.origin", b"level 3 tiles")
    except OSError:
        raise Skipped("the file system here keeps no access lists or user attributes")
    return access_of(t.dir / name)


def traced_as(t, *options):
    """strace with `options`, and the way to run the program as each user."""
    strace = ["strace", "-f", "-qq", "-o", "/dev/null", "--seccomp-bpf", *options]
    if os.geteuid() != 0:
        return [("as the user", os.geteuid(), strace)]
    t.dir.chmod(0o777)
    return [("as root", 1234, strace), ("as nobody", NOBODY, strace + ["-u", "nobody"])]


@case(posix_only=True, direct=True)
def unreadable_attributes_grant_no_more(t):
    # An old file's attributes that cannot be listed or read are never set,
    # and the new file then grants nobody more than the old one did.
    environment = traced_environment(t)
    data = t.program.sample(400, 30)
    t.write("in.bin", data)
    for calls, error in [("listxattr,flistxattr", "EIO"), ("getxattr,fgetxattr", "ENODATA"),
                         ("getxattr,fgetxattr", "EACCES"), ("listxattr,flistxattr", "ERANGE")]:
        for user, owner, wrapper in traced_as(t, "-e", f"trace={calls}", "-e", f"inject={calls}:error={error}"):
            old = guarded_output(t, "out.pal", owner)
            t.expect(["in.bin", "out.pal"], 0, b"", ["in.bin", "out.pal"], wrapper=wrapper, env=environment)
            check_equal(t.read("out.pal"), t.program.expected(data), f"palette, {calls} failing with {error}")
            check_equal(wider_access(old, access_of(t.dir / "out.pal")), [],
                        f"who gained, {user}, {calls} failing with {error}")


@case(posix_only=True)
def access_list_changed_during_the_run_grants_no_more(t):
    # The old file's owner narrows and widens its access while it is being
    # replaced: the new file may show any state the old one was in, never
    # a mix of two that grants more than either. Each state grants no more
    # than the guarded list: that list shut by its mask, then no list at
    # all.
    data = t.program.sample(300, 35)
    t.write("in.bin", data)
    widest = None
    for attempt in range(300):
        (t.dir / "out.pal").unlink(missing_ok=True)
        old = os.open(t.dir / "out.pal", os.O_WRONLY | os.O_CREAT, 0o600)
        try:
            os.setxattr(old, ACL, GUARDED_LIST)
        except OSError:
            os.close(old)
            raise Skipped("the file system here keeps no access lists")
        widest = widest or access_of(t.dir / "out.pal")
        stop = threading.Event()

        def toggle(fd=old):
            while not stop.is_set():
                os.fchmod(fd, 0o600)
                os.removexattr(fd, ACL)
                os.setxattr(fd, ACL, GUARDED_LIST)

        toggler = threading.Thread(target=toggle)
        toggler.start()
        try:
            status, stdout, stderr = t.run("in.bin", "out.pal")
        finally:
            stop.set()
            toggler.join()
            os.close(old)
        check_equal((status, stdout, stderr), (0, b"", b""), f"run {attempt}")
        check_equal(wider_access(widest, access_of(t.dir / "out.pal")), [], f"who gained in run {attempt}")


@case(posix_only=True, root=True, without_proc=True)
def access_list_is_kept_without_proc(t):
    # Without /proc the old file's attributes are read through a handle on
    # it, by root and by its owner alike.
    t.dir.chmod(0o777)
    data = t.program.sample(500, 31)
    t.write("in.bin", data)
    hide_proc = ["unshare", "--mount", "--propagation", "private", "sh", "-c",
                 'mount -t tmpfs no-proc /proc && exec setpriv "$@"', "sh"]
    for user, owner, become in [("root", 1234, ["--"]),
                                ("nobody", NOBODY, ["--reuid=65534", "--regid=65534", "--clear-groups"])]:
        old = guarded_output(t, "out.pal", owner)
        t.expect(["in.bin", "out.pal"], 0, b"", ["in.bin", "out.pal"], wrapper=hide_proc + become)
        check_equal(t.read("out.pal"), t.program.expected(data), f"palette as {user}")
        check_equal(access_of(t.dir / "out.pal"), old, f"owner, group and access list as {user}")
        check_equal(os.getxattr(t.dir / "out.pal", "user.origin"), b"level 3 tiles", f"attribute as {user}")


@case(posix_only=True)
def replacement_takes_no_default_access_list(t):
    # A file made in a directory with a default list takes that list; a
    # replacement has the old file's list or none, whatever the directory's.
    (t.dir / "shared").mkdir()
    default = acl_value((USER_OBJ, None, 7), (USER, 1, 6), (GROUP, 7, 7), (GROUP_OBJ, None, 5), (MASK, None, 7),
                        (OTHER, None, 0))
    try:
        os.setxattr(t.dir / "shared", DEFAULT_ACL, default)
    except OSError:
        raise Skipped("the file system here keeps no access lists")
    data = t.program.sample(300, 32)
    t.write("in.bin", data)
    for mode, umask in [(0o640, 0o022), (0o604, 0o077), (0o660, 0o000)]:
        old = t.dir / "shared" / "out.pal"
        old.write_bytes(b"old")
        os.removexattr(old, ACL)
        old.chmod(mode)
        before = access_of(old)
        t.expect(["in.bin", "shared/out.pal"], 0, b"", ["in.bin", "shared"], preexec_fn=lambda u=umask: os.umask(u))
        check_equal(old.read_bytes(), t.program.expected(data), f"palette over mode {mode:03o}")
        check_equal(access_of(old), before, f"access to a replaced {mode:03o} file")
    t.expect(["in.bin", "shared/new.pal"], 0, b"", ["in.bin", "shared"])
    check((USER, 1, 6) in access_of(t.dir / "shared" / "new.pal")[2], "a new output takes the directory's list")


@case(posix_only=True, root=True)
def file_capabilities_are_never_copied(t):
    # A new output is data: it never keeps the privileges granted to the
    # bytes it replaces, though it keeps their other attributes. From an
    # empty input unpalconv writes nothing, so that no write clears them.
    t.write("in.bin", b"")
    t.write("out.pal", b"old")
    capabilities = struct.pack("<IIIII", 0x02000001, 1 << 13 | 1 << 21, 0, 0, 0)  # cap_net_raw,cap_sys_admin=ep
    try:
        os.setxattr(t.dir / "out.pal", "security.capability", capabilities)
        os.setxattr(t.dir / "out.pal", "user.origin", b"level 3 tiles")
    except OSError:
        raise Skipped("the file system here keeps no file capabilities or user attributes")
    t.expect(["in.bin", "out.pal"], 0, b"", ["in.bin", "out.pal"])
    check_equal(t.read("out.pal"), t.program.expected(b""), "output")
    names = os.listxattr(t.dir / "out.pal")
    check("security.capability" not in names, f"the new output has {names}")
    check_equal(os.getxattr(t.dir / "out.pal", "user.origin"), b"level 3 tiles", "attribute")
