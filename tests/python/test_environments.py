"""The same doubles reach the module in any floating-point environment of the caller's.

environment_host.py calls the package with inputs whose conversion the
environment would change (float16 and float32 subnormals, integers beyond
2^53, long doubles, fractions, temperatures just above zero), on the single
state path and the array path, in a process of its own per environment; it
must get the bits, warnings and errors of the default environment.
"""

import json
import os
import subprocess
import sys
from pathlib import Path

import pytest

HOST = Path(__file__).with_name("environment_host.py")
HELPER = os.environ.get("RAVODUDE_TEST_FP_ENVIRONMENT", "")

# The exceptions unmasked: all the module takes but denormal operand, on which
# CPython itself traps: it compares every float it converts for C with -1.0.
TRAPS = 1 | 4 | 8 | 16  # invalid, divide-by-zero, overflow, underflow

# name: rounding (0 nearest, 1 upward, 2 downward, 3 toward zero), flush-to-zero
# with denormals-are-zero, the exceptions unmasked
ENVIRONMENTS = {
    "ftz_daz": (0, 1, 0),
    "upward": (1, 0, 0),
    "downward": (2, 0, 0),
    "toward_zero": (3, 0, 0),
    "traps": (0, 0, TRAPS),
    "all_at_once": (1, 1, TRAPS),
}


def host(*arguments):
    run = subprocess.run([sys.executable, str(HOST), *arguments], stdout=subprocess.PIPE,
                         stderr=subprocess.PIPE, text=True, timeout=120)
    assert run.returncode == 0, run.stderr
    return json.loads(run.stdout)


@pytest.fixture(scope="module")
def default():
    return host()


def test_the_default_environment_gives_the_nearest_doubles(default):
    """The cases show what they should: conversions to nearest, warnings, refusals."""
    # 2^62 + 1 is 2^62; a third, 0x3fd5555555555555 times 78.11...
    assert default["molar_mass of numpy.int64 beyond 2^53"] == \
        default["molar_mass of a Python int beyond 2^53"]
    assert default["molar_mass of Fraction(1, 3)"] == default["molar_mass of nested Fractions"]
    assert default["loading at 5e-324"]["bits"][0] != "0000000000000000"
    assert "error" in default["loading at 0 is refused"]
    assert default["heat_capacity at -0.0 warns"]["warnings"] == [
        "RuntimeWarning: temperature at or below zero encountered in heat_capacity: "
        "t = -0.0; the result is the module's value for it"]
    assert default["heat_capacity at -5, 0, NaN warns"]["warnings"] == [
        "RuntimeWarning: temperature at or below zero encountered in heat_capacity: "
        "t[1] = -5.0; the result is the module's value for it"]
    assert default["viscosity at NaN"]["warnings"] == []


@pytest.mark.skipif(not HELPER, reason="no helper that sets the environment on this processor")
@pytest.mark.parametrize("environment", ENVIRONMENTS)
def test_every_environment_gives_the_bits_of_the_default_one(default, environment):
    got = host(HELPER, *(str(v) for v in ENVIRONMENTS[environment]))
    assert got.keys() == default.keys()
    for case in default:
        assert got[case] == default[case], case
