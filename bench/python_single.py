#!/usr/bin/env python3
"""The Python package's single-state calls beside bare ctypes calls of the same exports.

Usage: python_single.py BUILD_DIR [ROUNDS]

For each function, one state, t = 300.0 and x = [0.2, 0.3, 0.5] as a user
writes them, and as a NumPy user does: x a float64 array, and t a
numpy.float32 (300 is exact in it); the package's calls, and the export
called through ctypes with its argument types declared and its arguments
built once (the least a Python host can do). Each round times a batch of
each, in random order, so that a slow spell of a shared machine falls on
all; the figures are the best round's, in µs per call, and the ratio of
each to the bare call (targets: 2 for the four properties with plain
Python, 2.5 for the loading, whose isotherm takes 11 arguments and gives a
tuple, and for NumPy's inputs). The package's results must have the bits of
the bare calls'. Run from tools/bench, with the build tree's copy of the
package.
"""

import ctypes
import random
import struct
import sys
import timeit
from pathlib import Path

BUILD = Path(sys.argv[1]).resolve()
ROUNDS = int(sys.argv[2]) if len(sys.argv) > 2 else 40
BATCH = 20000  # calls per timed batch: about 10 to 30 ms
sys.path.insert(0, str(BUILD / "python"))
import numpy  # noqa: E402
import ravodude  # noqa: E402  (the build tree's copy)

T, X = 300.0, [0.2, 0.3, 0.5]
# The inputs as each caller writes them: (label, t, x, target ratio or None for
# the routine's own); the molar mass reads no t, so its NumPy t is left out.
INPUTS = [("list", T, X, None),
          ("NumPy x", T, numpy.array(X), 2.5),
          ("NumPy t", numpy.float32(T), X, 2.5)]
# name, export, reads a temperature, arguments, target ratio
ROUTINES = [("molar_mass", "SU55IF_PUAVMOLW", False, 7, 2.0),
            ("heat_capacity", "SU55IF_PUGHCAPMCV", True, 7, 2.0),
            ("enthalpy", "SU55IF_PUGENTHM", True, 7, 2.0),
            ("viscosity", "SU55IF_PUGVISC", True, 7, 2.0),
            ("loading", "SU55IF_PUGISOC", True, 11, 2.5)]


def bare_call(library, export, reads_temperature, argument_count):
    """The export with its argument types declared, its arguments as addresses
    built once; returns the statement's globals and the state's results."""
    function = getattr(library, export)
    function.argtypes = [ctypes.c_void_p] * argument_count
    function.restype = None
    state = (ctypes.c_double * 8)(T, *X)  # t, then x, then up to three results
    counts = (ctypes.c_int64 * 1)(len(X))
    positions = (ctypes.c_int64 * 5)(1, 1, 2, 1, 1) if reads_temperature else (ctypes.c_int64 * 1)(2)
    first_result = ctypes.c_int64(5)
    istat = ctypes.c_int64(0)
    names = {"function": function, "state": ctypes.addressof(state),
             "counts": ctypes.addressof(counts), "positions": ctypes.addressof(positions),
             "first_result": ctypes.addressof(first_result), "istat": ctypes.addressof(istat),
             "keep": (state, counts, positions, first_result, istat)}
    names["results"] = lambda: tuple(state[4:4 + (len(X) if argument_count == 11 else 1)])
    return names


def bits(values):
    return [struct.pack("<d", v).hex() for v in numpy.ravel(values)]


def main():
    library = ctypes.CDLL(str(BUILD / "ravodude.so"))
    ravodude.load(str(BUILD / "ravodude.so"))
    rng = random.Random(39)
    print(f"{'function':<15}{'inputs':<9}{'package µs':>12}{'bare µs':>10}{'ratio':>8}   (one "
          f"state, best of {ROUNDS} interleaved batches of {BATCH} calls)")
    for name, export, reads_temperature, argument_count, target in ROUTINES:
        bare = bare_call(library, export, reads_temperature, argument_count)
        extra = ", None, None, None, None" if argument_count == 11 else ""
        timers = [("bare", timeit.Timer(
            f"function(state, counts, state, None, positions, first_result, istat{extra})",
            globals=bare))]
        timers[0][1].timeit(1)
        targets = {}
        for label, t, x, input_target in INPUTS:
            if label == "NumPy t" and not reads_temperature:
                continue
            function = getattr(ravodude, name)
            result = function(*([t] if reads_temperature else []), x)
            if bits(result) != bits(bare["results"]()):
                sys.exit(f"{name}, {label}: the package's result differs from the bare call's")
            statement = "function(x)" if not reads_temperature else "function(t, x)"
            timers.append((label, timeit.Timer(statement, globals={"function": function,
                                                                   "t": t, "x": x})))
            targets[label] = input_target or target
        best = {label: float("inf") for label, _ in timers}
        for _ in range(ROUNDS):
            rng.shuffle(timers)
            for label, timer in timers:
                best[label] = min(best[label], timer.timeit(BATCH) / BATCH * 1e6)
        for label, limit in targets.items():
            ratio = best[label] / best["bare"]
            print(f"{name:<15}{label:<9}{best[label]:>12.3f}{best['bare']:>10.3f}{ratio:>8.2f}"
                  f"{'' if ratio <= limit else f'   above the target of {limit}'}")

if __name__ == "__main__":
    main()
