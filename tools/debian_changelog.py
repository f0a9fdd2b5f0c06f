#!/usr/bin/env python3
"""Writes the Debian packages' changelog from CHANGELOG.md, so that the
project's history is written once.

Usage: tools/debian_changelog.py CHANGELOG.md VERSION MAINTAINER DATE OUT

CHANGELOG.md holds one section a release, newest first: a heading
"## VERSION" or "## VERSION (YYYY-MM-DD)", the date it was released, then a
list of changes, each "- " and its text, continued on lines indented by two
blanks. Each section becomes an entry of the Debian changelog, signed by
MAINTAINER ("Name <address>") and dated by its date at 00:00 UTC, or by DATE
(in the changelog's form) when it has none, as the newest may not. The
changes keep their words: a link becomes its text and code spans lose their
backquotes. Fails unless the newest entry is VERSION, the versions fall
from each entry to the next, every entry has changes and no line of the
result is wider than 80 columns.
"""

import datetime
import re
import sys
from pathlib import Path
from typing import List, NamedTuple, Optional

HEADING = re.compile(r"## (?P<version>\d+\.\d+\.\d+)(?: \((?P<date>\d{4}-\d\d-\d\d)\))?")


class Release(NamedTuple):
    version: str
    date: Optional[str]
    changes: List[str]  # each change's text, its lines joined by blanks


def releases(text: str) -> List[Release]:
    found: List[Release] = []
    for number, line in enumerate(text.splitlines(), 1):
        if line.startswith("## "):
            match = HEADING.fullmatch(line)
            if not match:
                raise ValueError(f"line {number}: not '## VERSION' or '## VERSION (YYYY-MM-DD)': {line}")
            found.append(Release(match["version"], match["date"], []))
        elif found and line.startswith("- "):
            found[-1].changes.append(line[2:].strip())
        elif found and line.startswith("  ") and found[-1].changes:
            found[-1].changes[-1] += " " + line.strip()
        elif found and line.strip():
            raise ValueError(f"line {number}: neither a change ('- ') nor its continuation: {line}")
    return found


def plain(change: str) -> str:
    return re.sub(r"\[([^\]]*)\]\([^)]*\)", r"\1", change).replace("`", "")


def wrapped(change: str) -> List[str]:
    lines: List[str] = []
    for word in plain(change).split():
        if lines and len(lines[-1]) + 1 + len(word) <= 76:
            lines[-1] += " " + word
        else:
            lines.append(word)
    return ["  * " + lines[0]] + ["    " + line for line in lines[1:]]


def version_key(version: str):
    return tuple(int(part) for part in version.split("."))


def main(changelog: str, version: str, maintainer: str, date: str, out: str) -> int:
    entries = releases(Path(changelog).read_text())
    if not entries or entries[0].version != version:
        raise ValueError(f"{changelog}: the newest release is not {version}")
    text = []
    for newer, older in zip(entries, entries[1:]):
        if version_key(older.version) >= version_key(newer.version):
            raise ValueError(f"{changelog}: {older.version} follows {newer.version}")
    for entry in entries:
        if not entry.changes:
            raise ValueError(f"{changelog}: {entry.version} lists no change")
        when = date
        if entry.date:
            day = datetime.datetime.strptime(entry.date, "%Y-%m-%d").replace(tzinfo=datetime.timezone.utc)
            when = day.strftime("%a, %d %b %Y %H:%M:%S +0000")
        text.append(f"ravodude ({entry.version}) unstable; urgency=medium\n\n")
        for change in entry.changes:
            text.extend(line + "\n" for line in wrapped(change))
        text.append(f"\n -- {maintainer}  {when}\n\n")
    result = "".join(text)[:-1]
    wide = [line for line in result.splitlines() if len(line) > 80]
    if wide:
        raise ValueError(f"{changelog}: lines wider than 80 columns: {wide}")
    Path(out).write_text(result)
    return 0


if __name__ == "__main__":
    sys.exit(main(*sys.argv[1:]) if len(sys.argv) == 6 else __doc__)
