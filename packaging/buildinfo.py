#!/usr/bin/env python3
"""Writes, beside each package, a .buildinfo in the form of Debian's: the
package's SHA-256 sum and size, and the exact versions of the tools and
libraries that went into it (compiler, binutils or linker, libc, the C++
library, zlib, stb), each as the Debian package that holds it.

The same commit built with the same versions gives the same bytes; other
versions give other bytes. So a user whose build of a release does not match
its SHA256SUMS compares its .buildinfo with theirs first. Nothing in it
depends on when, where or by whom it was built.

Usage: buildinfo.py --version V --architecture A --directory DIRECTORY
                    [--built-with ROLE=WHAT]... PACKAGE...
WHAT is a file, which dpkg names the package of, or source:PACKAGE=VERSION,
a Debian source package compiled in the build.
"""
import argparse
import hashlib
import os
import subprocess


def dpkg_query(*args):
    """dpkg-query's output, or None where it fails or there is no dpkg."""
    try:
        result = subprocess.run(["dpkg-query", *args], capture_output=True, text=True, timeout=60)
    except OSError:
        return None
    return result.stdout if result.returncode == 0 else None


def spellings(path):
    """The names dpkg may know `path` by: as given, without its .. parts,
    with its links followed, each also across the merged /usr."""
    names = []
    for name in [os.path.normpath(path), os.path.realpath(path)]:
        other = name[len("/usr"):] if name.startswith("/usr/") else "/usr" + name
        names += [name, other]
    return list(dict.fromkeys(names))


def owner(path, architecture):
    """The package that holds `path`, with its version, as `name (= version)`;
    None where no Debian package holds it."""
    for name in spellings(path):
        found = dpkg_query("--search", name)
        if found:
            package = found.splitlines()[0].split(": ")[0].split(", ")[0]
            package = package.removesuffix(":" + architecture) if architecture else package
            version = dpkg_query("--show", "--showformat=${Version}", package)
            if version:
                return f"{package} (= {version})"
    return None


def described(what, architecture):
    """(what the buildinfo says of one role, the installed package or None)."""
    if what.startswith("source:"):
        package, version = what[len("source:"):].split("=", 1)
        return f"{package} source package (= {version}), compiled in the build", None
    package = owner(what, architecture)
    return (package, package) if package else (f"{what}, from no Debian package", None)


def os_release():
    try:
        with open("/etc/os-release", encoding="utf-8") as f:
            fields = dict(line.rstrip("\n").split("=", 1) for line in f if "=" in line)
    except OSError:
        return "unknown"
    return fields.get("PRETTY_NAME", "unknown").strip('"')


def dpkg_architecture():
    """The build machine's Debian architecture, or None without dpkg."""
    try:
        result = subprocess.run(["dpkg", "--print-architecture"], capture_output=True, text=True, timeout=60)
    except OSError:
        return None
    return result.stdout.strip() or None


def buildinfo(package, version, architecture, built_with):
    """The .buildinfo of `package`, built for `architecture` with the
    ROLE=WHAT list `built_with`."""
    build_architecture = dpkg_architecture()
    with open(package, "rb") as f:
        data = f.read()
    lines = ["Format: 1.0", "Source: palconv", "Binary: palconv", f"Architecture: {architecture}",
             f"Version: {version}", "Checksums-Sha256:",
             f" {hashlib.sha256(data).hexdigest()} {len(data)} {os.path.basename(package)}",
             f"Build-Origin: {os_release()}", f"Build-Architecture: {build_architecture or 'unknown'}",
             "Built-With:"]
    installed = set()
    for role_and_what in built_with:
        role, what = role_and_what.split("=", 1)
        said, package_name = described(what, build_architecture)
        lines.append(f" {role}: {said}")
        if package_name:
            installed.add(package_name)
    lines.append("Installed-Build-Depends:")
    ordered = sorted(installed)
    lines += [f" {name}," for name in ordered[:-1]] + [f" {name}" for name in ordered[-1:]]
    return "\n".join(lines) + "\n"


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--version", required=True)
    parser.add_argument("--architecture", required=True)
    parser.add_argument("--built-with", action="append", default=[])
    parser.add_argument("--directory", required=True, help="where the .buildinfo files go")
    parser.add_argument("packages", nargs="+")
    args = parser.parse_args()
    for package in args.packages:
        text = buildinfo(package, args.version, args.architecture, args.built_with)
        name = os.path.splitext(os.path.basename(package))[0] + ".buildinfo"
        with open(os.path.join(args.directory, name), "w", encoding="utf-8") as f:
            f.write(text)


if __name__ == "__main__":
    main()
