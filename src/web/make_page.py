#!/usr/bin/env python3
"""Makes the page from its sources: index.html with the style sheet in it,
and palconv.js, the scripts with the module in them as base64, so that the
page works from file:// too, where a browser fetches nothing.

Usage: make_page.py MODULE SOURCE_DIR OUTPUT_DIR VERSION
"""
import base64
import sys
from pathlib import Path

SCRIPTS = ["module.js", "worker.js", "page.js", "view.js", "map.js", "finding.js", "picker.js", "session.js",
           "saving.js", "controls.js"]


def write(path, text):
    """Writes `text` at `path` whole, with LF line ends, whatever the system."""
    path.write_bytes(text.encode("utf-8"))


def main():
    module, source, output, version = sys.argv[1:]
    source, output = Path(source), Path(output)
    output.mkdir(parents=True, exist_ok=True)
    html = (source / "index.html").read_text(encoding="utf-8")
    html = html.replace("/*@CSS@*/\n", (source / "page.css").read_text(encoding="utf-8"))
    write(output / "index.html", html.replace("@VERSION@", version))
    scripts = "\n".join((source / name).read_text(encoding="utf-8") for name in SCRIPTS)
    inline = base64.b64encode(Path(module).read_bytes()).decode("ascii")
    write(output / "palconv.js", scripts.replace('"@MODULE@"', f'"{inline}"', 1))


if __name__ == "__main__":
    main()
