#!/usr/bin/env python3
"""Rewrites the .deb and .zip files that CPack made so that their bytes depend
only on the files packed and on SOURCE_DATE_EPOCH, never on who built them,
when, or under which umask or time zone.

CPack 3.25 leaves these to the build machine: the modes of a .deb's outer ar
members follow the umask; a zip's entries carry the builder's uid and gid,
come in directory order, and have DOS times in local time. So each ar member
header is written anew, and the zip is written anew with its entries sorted
by name, each with only its name, the date, mode 0755 or 0644 and its data.
Everything else is kept as CPack made it: the tars inside the .deb, and
what every member holds.

Usage: normalise_packages.py PACKAGE...  (SOURCE_DATE_EPOCH must be set)
Exits 1 on a package it cannot read or write, 2 without SOURCE_DATE_EPOCH.
"""
import os
import stat
import sys
import time
import zipfile

AR_MAGIC = b"!<arch>\n"
AR_HEADER = 60


def ar_header(name, epoch, size):
    """The header dpkg-deb itself writes: owner root, mode 0644."""
    fields = b"%-12d%-6d%-6d%-8s%-10d`\n" % (epoch, 0, 0, b"100644", size)
    return name + fields


def normalise_deb(data, epoch):
    """The .deb with every ar member header rewritten; data kept as it is."""
    if not data.startswith(AR_MAGIC):
        raise ValueError("not an ar archive")
    out = [AR_MAGIC]
    at = len(AR_MAGIC)
    while at < len(data):
        header = data[at:at + AR_HEADER]
        if len(header) != AR_HEADER or header[58:60] != b"`\n":
            raise ValueError("bad ar member header at byte %d" % at)
        size = int(header[48:58])
        body = data[at + AR_HEADER:at + AR_HEADER + size + size % 2]
        if len(body) != size + size % 2:
            raise ValueError("truncated ar member at byte %d" % at)
        out += [ar_header(header[:16], epoch, size), body]
        at += AR_HEADER + len(body)
    return b"".join(out)


def dos_time(epoch):
    """SOURCE_DATE_EPOCH as a zip entry's date and time, read as UTC; zip
    cannot say a time before 1980."""
    return max(time.gmtime(epoch)[:6], (1980, 1, 1, 0, 0, 0))


def normalise_zip(path, target, epoch):
    """Writes to target the zip at path, entries sorted by name, each with
    only its name, a fixed time, mode 0755 or 0644 and its data."""
    with zipfile.ZipFile(path) as old, zipfile.ZipFile(target, "w") as new:
        for entry in sorted(old.infolist(), key=lambda e: e.filename):
            info = zipfile.ZipInfo(entry.filename, dos_time(epoch))
            info.create_system = 3  # Unix, so that the mode below is read
            executable = (entry.external_attr >> 16) & 0o111 or entry.is_dir()
            mode = 0o755 if executable else 0o644
            kind = stat.S_IFDIR if entry.is_dir() else stat.S_IFREG
            info.external_attr = (kind | mode) << 16 | (0x10 if entry.is_dir() else 0)
            info.compress_type = zipfile.ZIP_DEFLATED
            new.writestr(info, old.read(entry), compresslevel=9)


def normalise(path, epoch):
    """Replaces the package at path by its normalised form, all at once.
    Leaves a package of any other kind (a source tarball) as it is."""
    target = path + ".normalised"
    try:
        if path.endswith(".deb"):
            with open(path, "rb") as f:
                data = normalise_deb(f.read(), epoch)
            with open(target, "wb") as f:
                f.write(data)
        elif path.endswith(".zip"):
            normalise_zip(path, target, epoch)
        else:
            return
        os.replace(target, path)
    finally:
        if os.path.exists(target):
            os.remove(target)


def source_date_epoch():
    """SOURCE_DATE_EPOCH, or None when it is unset or not a number."""
    value = os.environ.get("SOURCE_DATE_EPOCH", "")
    return int(value) if value.isdigit() else None


def main(argv):
    epoch = source_date_epoch()
    if epoch is None:
        print("SOURCE_DATE_EPOCH must be a number of seconds", file=sys.stderr)
        return 2
    for path in argv[1:]:
        try:
            normalise(path, epoch)
        except (OSError, ValueError, zipfile.BadZipFile) as e:
            print("%s: %s" % (path, e), file=sys.stderr)
            return 1
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
