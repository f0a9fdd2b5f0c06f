#!/usr/bin/env python3
"""Fails unless every relative link of the given Markdown files resolves: the
file or folder exists and, with a #fragment, the Markdown file it names has
a heading of that anchor (GitHub's: lower case, punctuation dropped, spaces
to hyphens). Links in code are not links (tools/markdown_links.py).

Usage: check_doc_links.py FILE.md..."""

import re
import sys
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parents[1] / "tools"))
from markdown_links import anchors, links  # noqa: E402


def main(files):
    broken = []
    for name in files:
        path = Path(name)
        for link in links(path.read_text()):
            if re.match(r"[a-z]+:", link.target):
                continue
            file_part, _, fragment = link.target.partition("#")
            linked = (path.parent / file_part).resolve() if file_part else path
            if not linked.exists():
                broken.append(f"{path}:{link.line}: {link.target}: no such file")
            elif fragment and (linked.suffix != ".md" or fragment not in anchors(linked.read_text())):
                broken.append(f"{path}:{link.line}: {link.target}: no such heading")
    for line in broken:
        print(line)
    print(f"{len(files)} files checked, {len(broken)} broken links")
    return 1 if broken else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]) if len(sys.argv) > 1 else __doc__)
