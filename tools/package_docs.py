#!/usr/bin/env python3
"""Writes the README and the pages that the release packages carry, and the
wheels' description, from the project's.

Usage: tools/package_docs.py OUT_DIR PAGE...

PAGE: a page or other file that the packages carry beside their README, by
its path in the source tree (docs/model.md, docs/curves.png). Writes under
OUT_DIR:
  README.md       the packages' README: the project README's blocks between
                  "<!-- package -->" and "<!-- /package -->", under its
                  title, without lines that are HTML comments
  PAGE            each page, at its path in the source tree, as the packages
                  lay them out beside the README, without its blocks between
                  "<!-- source -->" and "<!-- /source -->", which are about
                  the source tree; any other file as it is
  description.md  the wheels' description: the packages' README with every
                  link turned into its text, since a wheel carries no page
In the README and the pages a link stays a link where it leads to a file the
packages carry (and to a heading that file has), or out of the package (a
URL); any other becomes its text, which still names what it linked to.
"""

import posixpath
import re
import shutil
import sys
from pathlib import Path
from typing import Dict, Optional

sys.path.insert(0, str(Path(__file__).resolve().parent))
from markdown_links import anchors, links  # noqa: E402

SOURCE_DIR = Path(__file__).resolve().parents[1]
TITLE = "# ravodude\n"
START, END = "<!-- package -->", "<!-- /package -->"
SOURCE_START, SOURCE_END = "<!-- source -->", "<!-- /source -->"


def user_readme(readme: str) -> str:
    text = TITLE
    inside = False
    for line in readme.splitlines():
        if line == START:
            inside = True
            text += "\n"
        elif line == END:
            inside = False
        elif inside and not re.fullmatch(r"<!--.*-->", line):
            text += line + "\n"
    if inside or text == TITLE:
        raise ValueError(f"README.md: no closed {START} block")
    return text


def without_source_blocks(name: str, page: str) -> str:
    text = ""
    inside = after_block = False
    for number, line in enumerate(page.splitlines(keepends=True), 1):
        if line.rstrip("\n") in (SOURCE_START, SOURCE_END):
            if inside != (line.rstrip("\n") == SOURCE_END):
                raise ValueError(f"{name}:{number}: {line.strip()} out of turn")
            inside = not inside
            after_block = not inside
        elif not inside:
            # A blank line after a block left out, where one stands before it, goes too.
            if not (after_block and line == "\n" and text.endswith("\n\n")):
                text += line
            after_block = False
    if inside:
        raise ValueError(f"{name}: a {SOURCE_START} block is not closed")
    return text


def with_links_to(pages: Dict[str, Optional[str]], name: str, text: str) -> str:
    """The page `name`'s text with each link that leads to no file of `pages`
    (path: text, None for pictures), or to no heading there, turned into its
    text."""
    kept = []
    last = 0
    for link in links(text):
        file_part, _, fragment = link.target.partition("#")
        target = posixpath.normpath(posixpath.join(posixpath.dirname(name), file_part)) if file_part else name
        leads = (re.match(r"[a-z]+:", link.target) or
                 target in pages and (not fragment or fragment in anchors(pages[target] or "")))
        kept.append(text[last:link.start])
        kept.append(text[link.start:link.end] if leads else link.text)
        last = link.end
    return "".join(kept) + text[last:]


def main(out_dir: str, carried: list) -> int:
    out = Path(out_dir)
    pages: Dict[str, Optional[str]] = {"README.md": user_readme((SOURCE_DIR / "README.md").read_text())}
    for name in carried:
        path = SOURCE_DIR / name
        pages[name] = without_source_blocks(name, path.read_text()) if path.suffix == ".md" else None
    for name, text in pages.items():
        (out / name).parent.mkdir(parents=True, exist_ok=True)
        if text is None:
            shutil.copyfile(SOURCE_DIR / name, out / name)
        else:
            (out / name).write_text(with_links_to(pages, name, text))
    (out / "description.md").write_text(with_links_to({}, "README.md", pages["README.md"]))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1], sys.argv[2:]) if len(sys.argv) > 1 else __doc__)
