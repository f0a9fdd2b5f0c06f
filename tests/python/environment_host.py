"""Calls the package in a floating-point environment of a host's, and prints what it got.

Usage: environment_host.py HELPER ROUNDING FLUSH TRAPS, with HELPER the
library that sets the environment (fp_environment.c); ROUNDING 0 to 3
(nearest, upward, downward, toward zero), FLUSH 1 for flush-to-zero with
denormals-are-zero, TRAPS the exceptions to unmask (fp_environment.c); with
no arguments, in the default environment. Every input is made before the
environment is entered, so that only the package's conversions meet it.
Prints one JSON object: per case the bits of every result as hexadecimal,
the warnings, or the error. A trap kills the process with SIGFPE.
"""

import ctypes
import json
import sys
import warnings
from fractions import Fraction

import numpy

import ravodude

MIX = [0.2, 0.3, 0.5]
BIG = 2 ** 62 + 1  # beyond 2^53: how it rounds depends on the rounding mode
F32_SUBNORMAL = numpy.float32(1e-40)  # below 2^-126
F16_SUBNORMAL = numpy.float16(2.0 ** -24)  # the smallest
F32_SIGNALLING_NAN = numpy.array([0x7FA00000], dtype=numpy.uint32).view(numpy.float32)[0]
# 300 plus less than half an ulp of a double: to nearest, 300 in any mode.
LONG_300 = numpy.longdouble(300) + numpy.longdouble(2.0 ** -50)
STATES = 2 ** 15  # two workers' worth
INT64_ROWS = numpy.array([[BIG, 3, 5], [-BIG, 2 ** 53 + 1, 1]], dtype=numpy.int64)
UINT64_ROW = numpy.array([[2 ** 64 - 1, 2 ** 63 + 2 ** 10 + 1]], dtype=numpy.uint64)
F16_ROW = numpy.array([[2.0 ** -24, 2.0 ** -15, 1.0]], dtype=numpy.float16)
F32_COLUMNS = numpy.array([[1e-40, 1e-45], [1.0, 2.0]], dtype=numpy.float32)
INT64_T = numpy.array([2 ** 60 + 3])
LONG_T = numpy.array([LONG_300, -LONG_300])
F32_T = numpy.array([1e-40, 1e-45, 1.5e-38], dtype=numpy.float32)
F32_X = numpy.array([1e-41, 0.3, 0.5], dtype=numpy.float32)
F32_STATES = numpy.full(STATES, F32_SUBNORMAL)
COLD_T = numpy.array([300.0, -5.0, 0.0, float("nan")])
F16_T = numpy.array([2.0 ** -24, 300.0], dtype=numpy.float16)

CASES = {
    # single states
    "molar_mass of numpy.int64 beyond 2^53": lambda: ravodude.molar_mass([numpy.int64(BIG), 3, 5]),
    "molar_mass of a Python int beyond 2^53": lambda: ravodude.molar_mass([BIG, 3, 5]),
    "molar_mass of Fraction(1, 3)": lambda: ravodude.molar_mass([Fraction(1, 3), 0, 0]),
    "molar_mass of a subnormal Fraction": lambda: ravodude.molar_mass([Fraction(1, 3 * 2 ** 1040)]),
    "molar_mass of a float32 subnormal": lambda: ravodude.molar_mass([F32_SUBNORMAL, 1.0]),
    "molar_mass of a float16 subnormal": lambda: ravodude.molar_mass([F16_SUBNORMAL]),
    "enthalpy at numpy.int64 2^60 + 3": lambda: ravodude.enthalpy(numpy.int64(2 ** 60 + 3), MIX),
    "enthalpy at a long double": lambda: ravodude.enthalpy(LONG_300, MIX),
    "loading at 5e-324": lambda: ravodude.loading(5e-324, [1.0]),
    "loading at a float32 subnormal": lambda: ravodude.loading(F32_SUBNORMAL, [1.0]),
    "loading of a float32 subnormal at 300 K": lambda: ravodude.loading(300.0, [F32_SUBNORMAL, 0.5]),
    "heat_capacity at -0.0 warns": lambda: ravodude.heat_capacity(-0.0, MIX),
    "viscosity at NaN": lambda: ravodude.viscosity(float("nan"), MIX),
    "loading at 0 is refused": lambda: ravodude.loading(0.0, MIX),
    "heat_capacity at an int of ints beyond 2^53": lambda: ravodude.heat_capacity(300, [BIG, 3, 5]),
    "loading at numpy.float64 300 of a tuple": lambda: ravodude.loading(numpy.float64(300.0), (0.2, 0.8)),
    "viscosity at 1e-310": lambda: ravodude.viscosity(1e-310, MIX),
    "viscosity at a float32 signalling NaN": lambda: ravodude.viscosity(F32_SIGNALLING_NAN, MIX),
    "enthalpy at float32 300.5 of float16 and float32": lambda: ravodude.enthalpy(
        numpy.float32(300.5), [numpy.float16(0.25), numpy.float32(0.375), 1.0]),
    "heat_capacity at numpy.uint64 beyond 2^53 of an array": lambda: ravodude.heat_capacity(
        numpy.uint64(2 ** 64 - 1), numpy.array(MIX)),
    # arrays
    "molar_mass of int64 rows": lambda: ravodude.molar_mass(INT64_ROWS),
    "molar_mass of uint64": lambda: ravodude.molar_mass(UINT64_ROW),
    "molar_mass of nested Fractions": lambda: ravodude.molar_mass([[Fraction(1, 3), 0, 0]]),
    "molar_mass of float16 subnormals": lambda: ravodude.molar_mass(F16_ROW),
    "molar_mass of float32 subnormals, components as rows": lambda: ravodude.molar_mass(F32_COLUMNS, axis=0),
    "enthalpy at int64 2^60 + 3": lambda: ravodude.enthalpy(INT64_T, MIX),
    "enthalpy at long doubles": lambda: ravodude.enthalpy(LONG_T, MIX),
    "loading at float32 just above zero": lambda: ravodude.loading(F32_T, [1.0]),
    "loading of float32 subnormals at 300 K": lambda: ravodude.loading(300.0, F32_X),
    "viscosity just above zero, two workers": lambda: ravodude.viscosity(F32_STATES, MIX, workers=2),
    "heat_capacity at -5, 0, NaN warns": lambda: ravodude.heat_capacity(COLD_T, MIX),
    "heat_capacity of float16 into out": lambda: ravodude.heat_capacity(F16_T, MIX, out=numpy.empty(2)),
}


def run(case):
    with warnings.catch_warnings(record=True) as caught:
        warnings.simplefilter("always")
        try:
            result = case()
        except (ValueError, TypeError) as error:
            return {"error": f"{type(error).__name__}: {error}"}
    values = numpy.asarray(result, dtype=numpy.float64).ravel()
    return {"bits": [f"{v:016x}" for v in values.view(numpy.uint64).tolist()],
            "warnings": [f"{w.category.__name__}: {w.message}" for w in caught]}


def main():
    enter = leave = None
    if len(sys.argv) > 1:
        helper = ctypes.CDLL(sys.argv[1])
        enter, leave = helper.fp_environment_enter, helper.fp_environment_leave
        settings = [int(a) for a in sys.argv[2:5]]
    ravodude.molar_mass(numpy.ones((1, 1)))  # loads the module and the loop first
    got = {}
    for name, case in CASES.items():
        if enter and not enter(*settings):
            sys.exit("the environment did not take hold")
        try:
            got[name] = run(case)
        finally:
            if leave:
                leave()
    print(json.dumps(got))


if __name__ == "__main__":
    main()
