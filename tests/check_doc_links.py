#!/usr/bin/env python3
"""Fails unless every relative link of the given Markdown files resolves: the
file or folder exists and, with a #fragment, the Markdown file it names has
a heading of that anchor (GitHub's: lower case, punctuation dropped, spaces
to hyphens). Links in code are not links.

Usage: check_doc_links.py FILE.md..."""

import bisect
import re
import sys
from pathlib import Path

# Link text runs to its closing bracket, over line ends but not a blank line.
LINK = re.compile(r"!?\[(?:[^\]\n]|\n(?!\n))*\]\(([^)\s]+)\)")


def prose(path):
    """The lines of a Markdown file outside fenced code blocks, with their numbers."""
    fenced = False
    for number, line in enumerate(path.read_text().splitlines(), 1):
        if line.lstrip().startswith("```"):
            fenced = not fenced
        elif not fenced:
            yield number, re.sub(r"`[^`]*`", "", line)


def anchors(path):
    return {re.sub(r"\s", "-", re.sub(r"[^\w\s-]", "", line.lstrip("#").strip().lower()))
            for _, line in prose(path) if line.startswith("#")}


def links(path):
    """The targets of a file's links, with the line each starts on. A link's
    text may wrap onto the next line, as the renderer allows, but not across
    a blank line or a code block."""
    starts, numbers, text, last = [], [], "", 0
    for number, line in prose(path):
        if number != last + 1:
            text += "\n"  # a code block between: a break like a blank line
        starts.append(len(text))
        numbers.append(number)
        text += line + "\n"
        last = number
    for match in LINK.finditer(text):
        yield numbers[bisect.bisect_right(starts, match.start()) - 1], match.group(1)


def main(files):
    broken = []
    for name in files:
        path = Path(name)
        for number, target in links(path):
            if re.match(r"[a-z]+:", target):
                continue
            file_part, _, fragment = target.partition("#")
            linked = (path.parent / file_part).resolve() if file_part else path
            if not linked.exists():
                broken.append(f"{path}:{number}: {target}: no such file")
            elif fragment and (linked.suffix != ".md" or fragment not in anchors(linked)):
                broken.append(f"{path}:{number}: {target}: no such heading")
    for line in broken:
        print(line)
    print(f"{len(files)} files checked, {len(broken)} broken links")
    return 1 if broken else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]) if len(sys.argv) > 1 else __doc__)
