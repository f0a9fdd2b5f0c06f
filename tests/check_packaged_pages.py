#!/usr/bin/env python3
"""Fails unless the README and the pages that the release packages carry
name only what a package holds: no path of the source tree (a file or folder
that git tracks, such as tools/plot or src/properties/components.h) appears
in them, in prose, code or a link's text, unless the packages hold it at
that path too.

Usage: check_packaged_pages.py SOURCE_DIR PAGE... -- HELD...

PAGE: a page the packages carry, as tools/package_docs.py takes it, which
writes them into a folder of their own for the check; HELD: the other
paths, relative to a package's top, of files that a package holds and the
pages may name (the header, the licence)."""

import re
import subprocess
import sys
import tempfile
from pathlib import Path

# A relative path of two parts or more, not part of a longer one or of a URL.
PATH = re.compile(r"(?<![\w./:~$-])(?:[\w.-]+/)+[\w.-]*")


def with_folders(paths: list) -> set:
    """The paths and every folder above them."""
    found = set(paths)
    for path in paths:
        parts = path.split("/")
        found.update("/".join(parts[:i]) for i in range(1, len(parts)))
    return found


def main(source_dir: str, pages: list, held: list) -> int:
    tracked = subprocess.run(["git", "-C", source_dir, "ls-files"], capture_output=True, text=True,
                             check=True).stdout.split()
    names = with_folders(tracked)
    allowed = with_folders(["README.md", *pages, *held])
    found = []
    with tempfile.TemporaryDirectory() as packaged_dir:
        subprocess.run([sys.executable, str(Path(source_dir) / "tools" / "package_docs.py"), packaged_dir, *pages],
                       check=True)
        written = sorted(p for p in Path(packaged_dir).rglob("*.md") if p.name != "description.md")
        for page in written:
            text = page.read_text()
            for match in PATH.finditer(text):
                path = match.group().rstrip("/.")
                if path in names and path not in allowed:
                    line = text.count("\n", 0, match.start()) + 1
                    found.append(f"{page.relative_to(packaged_dir)}:{line}: {path}")
    for line in found:
        print(line)
    print(f"{len(written)} packaged pages checked, {len(found)} paths of the source tree that no package holds")
    return 1 if found else 0


if __name__ == "__main__":
    if len(sys.argv) < 3 or "--" not in sys.argv:
        sys.exit(__doc__)
    split = sys.argv.index("--")
    sys.exit(main(sys.argv[1], sys.argv[2:split], sys.argv[split + 1:]))
