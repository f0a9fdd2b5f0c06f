#!/usr/bin/env python3
"""The molar mass, heat capacity and enthalpy of 10^6 states through the array
library's engine, beside today's loop.

Usage: properties_engine.py BUILD_DIR [REPETITIONS]

On one core, each row the best of the repetitions, in ns per state: for the
heat capacity and the enthalpy, 10^6 contiguous float64 temperatures from 200
to 600 K at (0.2, 0.3, 0.5); for the molar mass, a contiguous 10^6 x 3 array
of compositions. Rows: today's loop (the array library calling the export once
per state), the engine through the array library, and the engine through the
package's function (ravodude.heat_capacity, ...). The rows are taken in turn,
so that a slow spell of a shared machine falls on all of them alike. Target:
the engine at most 0.35 of today's loop; its results must have the loop's
bits. Run from tools/bench, with the build tree's copy of the package.
"""

import ctypes
import os
import sys
import time
from pathlib import Path

import numpy

BUILD = Path(sys.argv[1]).resolve()
REPETITIONS = int(sys.argv[2]) if len(sys.argv) > 2 else 15
sys.path.insert(0, str(BUILD / "python"))
import ravodude  # noqa: E402  (the build tree's copy)
from ravodude import _evaluate, _module  # noqa: E402

STATES = 10 ** 6
MIX = numpy.array([0.2, 0.3, 0.5])
# name, the export, the loop's kind, the engine's kind, whether it reads a temperature
PROPERTIES = (("molar_mass", _module.MOLAR_MASS, _evaluate.KIND_COMPOSITION,
               _evaluate.KIND_ENGINE_MOLAR_MASS, False),
              ("heat_capacity", _module.HEAT_CAPACITY, _evaluate.KIND_TEMPERATURE,
               _evaluate.KIND_ENGINE_HEAT_CAPACITY, True),
              ("enthalpy", _module.ENTHALPY, _evaluate.KIND_TEMPERATURE,
               _evaluate.KIND_ENGINE_ENTHALPY, True))


def int64s(values):
    return (ctypes.c_int64 * len(values))(*values)


def through_loop(routine, kind, t, x, out):
    """All states in one call of the array library, as the package makes it."""
    loop = _module.array_loop()
    istat = ctypes.c_int64(1)
    t_data, t_strides = (t.ctypes.data, int64s(t.strides)) if t is not None else (None, None)
    found = loop.evaluate(_module.current().address(routine), kind, 3, 1, int64s([STATES]), t_data, 0,
                          t_strides, x.ctypes.data, 0, int64s(x.strides), out.ctypes.data,
                          int64s(out.strides), 0, STATES, ctypes.byref(istat), None, None)
    if found != -1:
        sys.exit(f"the array library stopped at state {found}")


def checksum(result):
    return f"{int(result.view(numpy.uint64).sum(dtype=numpy.uint64)):016x}"


def main():
    os.sched_setaffinity(0, {sorted(os.sched_getaffinity(0))[-1]})  # one core
    if ravodude.module_file() != str(BUILD / "ravodude.so"):
        sys.exit("the package does not use the module of the build tree")
    t = numpy.linspace(200.0, 600.0, STATES)
    compositions = numpy.random.default_rng(51).dirichlet([1.0, 1.0, 1.0], STATES)
    fixed = numpy.broadcast_to(MIX, (STATES, 3))
    print(f"{'10^6 states, one core':<44}{'ns/state':>9}{'/ loop':>8}")
    verdicts = []
    for name, routine, loop_kind, engine_kind, reads_temperature in PROPERTIES:
        x = fixed if reads_temperature else compositions
        temperatures = t if reads_temperature else None
        function = getattr(ravodude, name)
        arguments = (t, MIX) if reads_temperature else (compositions,)
        outs = [numpy.empty(STATES) for _ in range(3)]
        runs = (lambda: through_loop(routine, loop_kind, temperatures, x, outs[0]),
                lambda: through_loop(routine, engine_kind, temperatures, x, outs[1]),
                lambda: function(*arguments, out=outs[2]))
        best = [float("inf")] * len(runs)
        for _ in range(REPETITIONS):
            for row, run in enumerate(runs):
                start = time.perf_counter_ns()
                run()
                best[row] = min(best[row], (time.perf_counter_ns() - start) / STATES)
        if len({checksum(out) for out in outs}) != 1:
            sys.exit(f"{name}: the engine's results differ from the loop's")
        loop = best[0]
        for label, ns in ((f"{name}: today's loop (one export call per state)", best[0]),
                          (f"{name}: the engine (array library)", best[1]),
                          (f"{name}: the engine (ravodude.{name})", best[2])):
            print(f"{label:<44}{ns:>9.2f}{ns / loop:>8.2f}")
        verdicts.append(f"{name} {best[1] / loop:.2f}")
    print("engine / loop: " + ", ".join(verdicts) + " (target 0.35); identical bits")


if __name__ == "__main__":
    main()
