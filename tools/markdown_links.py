"""The links of a Markdown page and its headings' anchors, as GitHub renders them.

Links in code are not links: neither in a fenced block nor in a code span. A
link's text runs to its closing bracket, over line ends but not across a
blank line or a code block, and may hold code spans.
"""

import re
from typing import Iterator, NamedTuple, Set, Tuple

# A code span, to be passed over, or a link: [text](target) or ![text](target).
_CODE_OR_LINK = re.compile(
    r"`[^`\n]*`|!?\[(?P<text>(?:`[^`\n]*`|[^\]`\n]|\n(?!\n))*)\]\((?P<target>[^)\s]+)\)")


class Link(NamedTuple):
    start: int  # where the link starts and ends in the page's text
    end: int
    line: int  # the line it starts on, from 1
    text: str
    target: str


def _stretches(text: str) -> Iterator[Tuple[int, int]]:
    """Where each run of prose lines starts and ends in the text: a fenced code
    block, its fences included, ends a run as a blank line does."""
    fenced = False
    start = None
    offset = 0
    for line in re.findall(r"[^\n]*\n|[^\n]+$", text):
        if line.lstrip().startswith("```"):
            if start is not None:
                yield start, offset
                start = None
            fenced = not fenced
        elif not fenced and start is None:
            start = offset
        offset += len(line)
    if start is not None:
        yield start, offset


def links(text: str) -> Iterator[Link]:
    for start, end in _stretches(text):
        for match in _CODE_OR_LINK.finditer(text, start, end):
            if match.group("target") is not None:
                yield Link(match.start(), match.end(), text.count("\n", 0, match.start()) + 1,
                           match.group("text"), match.group("target"))


def anchors(text: str) -> Set[str]:
    """The anchors of a page's headings: lower case, punctuation dropped, spaces to hyphens."""
    found = set()
    for start, end in _stretches(text):
        for line in text[start:end].splitlines():
            if line.startswith("#"):
                heading = line.lstrip("#").strip().lower().replace("`", "")
                found.add(re.sub(r"\s", "-", re.sub(r"[^\w\s-]", "", heading)))
    return found
