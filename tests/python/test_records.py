"""The loading's diagnostic records, as a child process's descriptor 1 receives them."""

import math

import pytest

from build_tree import BUILD_DIR, run_python

MINUS_FIVE = "  -5.00000000000000     "
MINUS_ONE = "  -1.00000000000000     "
ZERO = "  0.000000000000000E+000"


def record(icomp: int, ts_field: str) -> bytes:
    line = f" icomp,ts={icomp:>22}{ts_field}\r\n".encode("ascii")
    assert len(line) == 58
    return line


def records(ts_field: str, nc: int) -> bytes:
    return b"".join(record(icomp, ts_field) for icomp in range(1, nc + 1))


# (t, x, the bytes at descriptor 1, which results are NaN)
CASES = [
    ("-5.0", "[0.2, 0.3, 0.5]", records(MINUS_FIVE, 3), [True, True, True]),
    ("-5.0", "[1.0, 0.0]", records(MINUS_FIVE, 2), [True, True]),
    ("numpy.array([-5.0, 300.0, -1.0])", "[0.2, 0.3, 0.5]",
     records(MINUS_FIVE, 3) + records(MINUS_ONE, 3), [True] * 3 + [False] * 3 + [True] * 3),
    ("numpy.array([[0.0], [-0.0]])", "[[1.0], [0.5]]",
     record(1, ZERO) * 4, [True] * 4),
    # An overflowing affinity at 1e-300 gives NaN too, but no record.
    ("numpy.array([300.0, math.nan, 1e-300])", "[0.2, 0.3, 0.5]", b"",
     [False] * 3 + [True] * 3 + [True, False, True]),
]

CHILD = """
import math, sys, numpy, ravodude
results = numpy.asarray(ravodude.loading({t}, {x}, write_records=True), dtype=float)
sys.stderr.write(" ".join(float(v).hex() for v in results.ravel()))
"""


@pytest.mark.parametrize("t, x, stdout, nan_results", CASES,
                         ids=[f"t={case[0]}-x={case[1]}" for case in CASES])
def test_records_reach_descriptor_one(tmp_path, t, x, stdout, nan_results):
    child = run_python(CHILD.format(t=t, x=x), cwd=tmp_path, pythonpath=str(BUILD_DIR / "python"))
    assert child.returncode == 0, child.stderr
    assert child.stdout == stdout
    results = [float.fromhex(v) for v in child.stderr.decode().split()]
    assert [math.isnan(v) for v in results] == nan_results
