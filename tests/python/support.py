"""Helpers shared by the Python package's tests, with or without a build tree.

The same tests of values and arrays also run against a wheel installed into a
fresh virtual environment; what needs the build tree is in build_tree.py.
"""

import csv
import math
import os
import struct
import threading
from pathlib import Path
from typing import Callable, List, NamedTuple, Optional, Tuple

SOURCE_DIR = Path(__file__).resolve().parents[2]
PUBLISHED_VALUES = SOURCE_DIR / "tests" / "data" / "published_values.csv"

MIX = [0.2, 0.3, 0.5]
NAN = math.nan
INF = math.inf


def project_version() -> str:
    """The version CMake wrote into the build tree."""
    facts = Path(os.environ["RAVODUDE_TEST_BUILD_DIR"]) / "project.txt"
    return dict(line.split("=", 1) for line in facts.read_text().splitlines())["version"]


def run_together(work: Callable[[int], None], count: int) -> List[BaseException]:
    """Runs work(0) to work(count - 1) in threads that start at once; returns what they raised.

    A thread cannot fail the test itself, so what it raises is returned for the test to assert on.
    """
    start = threading.Barrier(count)
    errors: List[BaseException] = []

    def run(k: int) -> None:
        try:
            start.wait()
            work(k)
        except Exception as error:
            errors.append(error)

    threads = [threading.Thread(target=run, args=(k,)) for k in range(count)]
    for thread in threads:
        thread.start()
    for thread in threads:
        thread.join()
    return errors


def long_double_is_x87() -> bool:
    """Whether NumPy's long double is the x87 extended format, from the bytes of 1.0."""
    import numpy  # the helpers need it here alone
    return numpy.longdouble(1.0).tobytes()[:10] == bytes(7) + b"\x80\xff\x3f"


def bits(value: float) -> bytes:
    return struct.pack("<d", value)


def same(expected: float, actual: float) -> bool:
    """Equal bits; any NaN matches any NaN, whose sign and payload vary by processor."""
    if math.isnan(expected):
        return math.isnan(actual)
    return bits(expected) == bits(actual)


class Published(NamedTuple):
    """One row of the table of published values, as the package is called."""

    export: str
    t: Optional[float]  # None for the molar mass, which reads no temperature
    x: List[float]
    expected: Tuple[float, ...]


def published_values() -> List[Published]:
    """The rows of the table that a call of the package can make.

    The package passes len(x) as the component count, so rows with no or
    more than three components, or with values beyond the count, are for
    the module's own tests; of those the first nc values are the state.
    """
    rows = []
    with open(PUBLISHED_VALUES, newline="") as table:
        lines = (line for line in table if line.strip() and not line.startswith("#"))
        for row in csv.DictReader(lines):
            nc = int(row["nc"])
            expected = tuple(float(v) for v in row["expected"].split())
            if not 1 <= nc <= 3 or row["istat"] != "1" or not expected:
                continue
            t = None if row["routine"] == "SU55IF_PUAVMOLW" else float(row["t"])
            x = [float(v) for v in row["x"].split()][:nc]
            rows.append(Published(row["routine"], t, x, expected))
    return rows
