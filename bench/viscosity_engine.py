#!/usr/bin/env python3
"""The viscosity of 10^6 states through the array library's engine, beside today's loop.

Usage: viscosity_engine.py BUILD_DIR [REPETITIONS]

On 10^6 contiguous float64 temperatures from 200 to 600 K at (0.2, 0.3,
0.5), on one core, each row the best of the repetitions, in ns per state:
- today's loop: the array library calling the export once per state;
- the engine, through the array library and through ravodude.viscosity;
- the vector form alone, without reading the inputs;
- the formula with SLEEF's AVX2 exp10 (1 ulp, not correctly rounded) and
  typed into NumPy with numpy.power(10, ...): what the machine does.
Targets: the engine at most 1.5 times SLEEF's formula and at most 0.35 of
today's loop; the engine's results must have the loop's bits. Also the
share of states the vector form leaves to the export. The C rows come from
viscosity_engine (viscosity_engine.cpp), which takes its rows in turn.
Run from tools/bench, with the build tree's copy of the package.
"""

import os
import subprocess
import sys
import tempfile
import time
from pathlib import Path

import numpy

BUILD = Path(sys.argv[1]).resolve()
REPETITIONS = int(sys.argv[2]) if len(sys.argv) > 2 else 15
sys.path.insert(0, str(BUILD / "python"))
import ravodude  # noqa: E402  (the build tree's copy)

MIX = [0.2, 0.3, 0.5]
# vis_t0 and vis_b of src/properties/components.h, for NumPy's formula.
VIS_T0 = [265.34, 185.24, 290.84]
VIS_B = [545.64, 578.08, 653.62]


def numpy_formula(t):
    r = 1.0 / t
    total = numpy.zeros_like(t)
    for x, t0, b in zip(MIX, VIS_T0, VIS_B):
        total += x * numpy.power(10.0, b * (r - 1.0 / t0))
    return total * 0.001


def best_ns(run, t):
    best = float("inf")
    for _ in range(REPETITIONS):
        start = time.perf_counter_ns()
        run(t)
        best = min(best, (time.perf_counter_ns() - start) / t.size)
    return best


def checksum(result):
    return f"{int(result.view(numpy.uint64).sum(dtype=numpy.uint64)):016x}"


def main():
    os.sched_setaffinity(0, {sorted(os.sched_getaffinity(0))[-1]})  # one core, the C rows too
    t = numpy.linspace(200.0, 600.0, 10 ** 6)
    with tempfile.TemporaryDirectory() as scratch:
        states = Path(scratch) / "t.bin"
        t.tofile(states)
        c_rows = subprocess.run([str(BUILD / "viscosity_engine"), str(BUILD / "ravodude.so"),
                                 str(BUILD / "ravodude_arrays.so"), str(states), str(REPETITIONS)],
                                check=True, stdout=subprocess.PIPE, text=True).stdout.split("\n")
    rows = {line.split()[0]: line.split()[1:] for line in c_rows if line}
    if ravodude.module_file() != str(BUILD / "ravodude.so"):
        sys.exit("the package does not use the module of the build tree")
    package = best_ns(lambda s: ravodude.viscosity(s, MIX), t)
    in_numpy = best_ns(numpy_formula, t)
    if not rows["loop"][1] == rows["engine"][1] == checksum(ravodude.viscosity(t, MIX)):
        sys.exit("the engine's results differ from the loop's")
    loop, engine, sleef = (float(rows[name][0]) for name in ("loop", "engine", "sleef"))
    vector, opened, states = float(rows["vector"][0]), int(rows["vector"][1]), int(rows["vector"][2])
    print(f"{'viscosity, 10^6 temperatures, one core':<44}{'ns/state':>9}{'/ SLEEF':>9}{'/ loop':>8}")
    for name, ns in (("today's loop (one export call per state)", loop),
                     ("the engine (array library)", engine),
                     ("the engine (ravodude.viscosity)", package),
                     ("the vector form alone", vector),
                     ("the formula with SLEEF's AVX2 exp10", sleef),
                     ("the formula in NumPy", in_numpy)):
        print(f"{name:<44}{ns:>9.2f}{ns / sleef:>9.2f}{ns / loop:>8.2f}")
    verdict = [f"engine / SLEEF {engine / sleef:.2f} (target 1.5)",
               f"engine / loop {engine / loop:.2f} (target 0.35)"]
    print("; ".join(verdict) + f"; identical bits; {opened} of {states} states "
          f"({100.0 * opened / states:.3f} %) left to the export")


if __name__ == "__main__":
    main()
