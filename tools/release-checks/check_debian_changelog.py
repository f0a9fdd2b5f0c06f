#!/usr/bin/env python3
"""Fails unless a Debian changelog holds CHANGELOG.md's releases, entry by
entry, as Debian's own parser (dpkg-parsechangelog) reads it: the same
versions in the same order, each entry's changes in the same words (a link's
text without its target, code without its backquotes) and, for a release
with a date, that day.

Usage: check_debian_changelog.py CHANGELOG.md DEBIAN_CHANGELOG"""

import email.utils
import re
import subprocess
import sys
from pathlib import Path


def words(text: str) -> list:
    return re.sub(r"\]\([^)]*\)", "", text).replace("`", "").replace("[", "").split()


def main(markdown: str, debian: str) -> int:
    sections = re.split(r"^## ", Path(markdown).read_text(), flags=re.M)[1:]
    want = []
    for section in sections:
        heading, _, body = section.partition("\n")
        version, _, date = heading.partition(" ")
        want.append((version, date.strip("()"), words(re.sub(r"^- ", "", body, flags=re.M))))
    parsed = subprocess.run(["dpkg-parsechangelog", "-l", debian, "--format", "rfc822", "--all"],
                            capture_output=True, text=True, check=True).stdout
    got = []
    for paragraph in parsed.strip().split("\n\n"):
        fields = dict(re.findall(r"^(\w[\w-]*): ?(.*(?:\n .*)*)", paragraph, flags=re.M))
        changes = fields["Changes"].split("\n")[3:]  # after the heading line and " ."
        date = email.utils.parsedate_to_datetime(fields["Date"]).strftime("%Y-%m-%d")
        got.append((fields["Version"], date, words(" ".join(changes).replace(" * ", " "))))
    problems = []
    if [entry[0] for entry in got] != [entry[0] for entry in want]:
        problems.append(f"versions {[entry[0] for entry in got]}, CHANGELOG.md's {[entry[0] for entry in want]}")
    for (version, date, changes), (_, want_date, want_changes) in zip(got, want):
        if changes != want_changes:
            problems.append(f"{version}: the changes {changes}, CHANGELOG.md's {want_changes}")
        if want_date and date != want_date:
            problems.append(f"{version}: dated {date}, CHANGELOG.md {want_date}")
    for problem in problems:
        print(f"{debian}: {problem}")
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main(*sys.argv[1:]) if len(sys.argv) == 3 else __doc__)
