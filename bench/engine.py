#!/usr/bin/env python3
"""The viscosity and the loading of 10^6 states through the array library's engine, beside today's loop.

Usage: engine.py BUILD_DIR [REPETITIONS]

On 10^6 contiguous float64 temperatures from 200 to 600 K at (0.2, 0.3,
0.5), on one core, each row the best of the repetitions, in ns per state:
- today's loop: the array library calling the export once per state;
- the engine, through the array library and through ravodude.viscosity or
  ravodude.loading;
- the vector form alone, without reading the inputs;
- the formula with SLEEF's AVX2 exp10 or exp (1 ulp, not correctly rounded)
  and typed into NumPy: what the machine does.
Targets: the viscosity at most 1.5 times SLEEF's formula and at most 0.35
of today's loop, the loading at most 1.5 times SLEEF's and at most 0.5 of
today's loop; the engine's results must have the loop's bits. Also the
share of states the vector form leaves to the export. The C rows come from
engine_bench (engine.cpp), which takes its rows in turn.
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
# The constants of src/properties/components.h, for NumPy's formulas.
VIS_T0 = [265.34, 185.24, 290.84]
VIS_B = [545.64, 578.08, 653.62]
ADS_E = [-32700.0, 0.0, -43500.0]
ADS_K0 = [0.0126, 0.0, 0.000473]
ADS_QMAX = [0.0029, 0.0, 0.00367]
NEG_GAS_CONSTANT = float(numpy.float32(-8.3144))


def numpy_viscosity(t):
    r = 1.0 / t
    total = numpy.zeros_like(t)
    for x, t0, b in zip(MIX, VIS_T0, VIS_B):
        total += x * numpy.power(10.0, b * (r - 1.0 / t0))
    return total * 0.001


def numpy_loading(t):
    f = 34.0 / numpy.sqrt(t)
    g = NEG_GAS_CONSTANT * t
    k = [(k0 / 1.4142229858657438) * f * numpy.exp(e / g) for e, k0 in zip(ADS_E, ADS_K0)]
    s = sum(ki * x for ki, x in zip(k, MIX))
    return numpy.stack([(q * ki * x) / (s + 1.0) for q, ki, x in zip(ADS_QMAX, k, MIX)], axis=-1)


# (property, the package's function, NumPy's formula, SLEEF's function, the
# target against today's loop)
PROPERTIES = [("viscosity", ravodude.viscosity, numpy_viscosity, "exp10", 0.35),
              ("loading", ravodude.loading, numpy_loading, "exp", 0.5)]


def best_ns(run, t):
    best = float("inf")
    for _ in range(REPETITIONS):
        start = time.perf_counter_ns()
        run(t)
        best = min(best, (time.perf_counter_ns() - start) / t.size)
    return best


def checksum(result):
    return f"{int(result.view(numpy.uint64).sum(dtype=numpy.uint64)):016x}"


def table(name, function, in_numpy_formula, sleef_function, loop_target, states_file, t):
    c_rows = subprocess.run([str(BUILD / "engine_bench"), str(BUILD / "ravodude.so"),
                             str(BUILD / "ravodude_arrays.so"), str(states_file), str(REPETITIONS), name],
                            check=True, stdout=subprocess.PIPE, text=True).stdout.split("\n")
    rows = {line.split()[0]: line.split()[1:] for line in c_rows if line}
    package = best_ns(lambda s: function(s, MIX), t)
    in_numpy = best_ns(in_numpy_formula, t)
    if not rows["loop"][1] == rows["engine"][1] == checksum(function(t, MIX)):
        sys.exit(f"the engine's results of the {name} differ from the loop's")
    loop, engine, sleef = (float(rows[row][0]) for row in ("loop", "engine", "sleef"))
    vector, opened, states = float(rows["vector"][0]), int(rows["vector"][1]), int(rows["vector"][2])
    print(f"{name + ', 10^6 temperatures, one core':<44}{'ns/state':>9}{'/ SLEEF':>9}{'/ loop':>8}")
    for row, ns in (("today's loop (one export call per state)", loop),
                    ("the engine (array library)", engine),
                    (f"the engine (ravodude.{name})", package),
                    ("the vector form alone", vector),
                    (f"the formula with SLEEF's AVX2 {sleef_function}", sleef),
                    ("the formula in NumPy", in_numpy)):
        print(f"{row:<44}{ns:>9.2f}{ns / sleef:>9.2f}{ns / loop:>8.2f}")
    verdict = [f"engine / SLEEF {engine / sleef:.2f} (target 1.5)",
               f"engine / loop {engine / loop:.2f} (target {loop_target})"]
    print("; ".join(verdict) + f"; identical bits; {opened} of {states} states "
          f"({100.0 * opened / states:.3f} %) left to the export")


def main():
    os.sched_setaffinity(0, {sorted(os.sched_getaffinity(0))[-1]})  # one core, the C rows too
    if ravodude.module_file() != str(BUILD / "ravodude.so"):
        sys.exit("the package does not use the module of the build tree")
    t = numpy.linspace(200.0, 600.0, 10 ** 6)
    with tempfile.TemporaryDirectory() as scratch:
        states = Path(scratch) / "t.bin"
        t.tofile(states)
        for number, row in enumerate(PROPERTIES):
            if number:
                print()
            table(*row, states, t)


if __name__ == "__main__":
    main()
