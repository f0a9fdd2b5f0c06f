#!/usr/bin/env python3
"""The Python package's array calls beside a C host's loop over the same states.

Usage: python_arrays.py BUILD_DIR [REPETITIONS]

Rows, each the best of the repetitions:
- every routine on 10^6 temperatures with one composition: ns per state
  with one worker and with 8, and of export_loop, a C host that calls the
  export in a plain loop over the same states in the same run (target: one
  worker at most 1.5 times the C loop); the results' bits must match;
- viscosity on 10^7 temperatures, the call's allocation of its result
  included: one worker against 8 (target: at least 5 times as fast);
- the memory a call takes beyond its result, as tracemalloc sees NumPy's
  allocations (target: a bounded chunk, whatever the number of states).
Run from tools/bench, with the build tree's copy of the package.
"""

import os
import subprocess
import sys
import tempfile
import time
import tracemalloc
from pathlib import Path

import numpy

BUILD = Path(sys.argv[1]).resolve()
REPETITIONS = int(sys.argv[2]) if len(sys.argv) > 2 else 5
sys.path.insert(0, str(BUILD / "python"))
import ravodude  # noqa: E402  (the build tree's copy)

MIX = [0.2, 0.3, 0.5]
ROUTINES = [("molar_mass", "SU55IF_PUAVMOLW"), ("heat_capacity", "SU55IF_PUGHCAPMCV"),
            ("enthalpy", "SU55IF_PUGENTHM"), ("viscosity", "SU55IF_PUGVISC"),
            ("loading", "SU55IF_PUGISOC")]


def call(name, t, workers):
    function = getattr(ravodude, name)
    if name == "molar_mass":  # one composition per state, as many states as temperatures
        return function(numpy.broadcast_to(MIX, t.shape + (3,)), workers=workers)
    return function(t, MIX, workers=workers)


def best_ns_per_state(name, t, workers):
    best = float("inf")
    for _ in range(REPETITIONS):
        start = time.perf_counter_ns()
        call(name, t, workers)
        best = min(best, (time.perf_counter_ns() - start) / t.size)
    return best


def checksum(result):
    return f"{int(result.view(numpy.uint64).sum(dtype=numpy.uint64)):016x}"


def main():
    t = numpy.linspace(200.0, 600.0, 10 ** 6)
    print(f"{'routine':<15}{'1 worker':>10}{'8 workers':>11}{'C loop':>9}{'1 worker / C':>14}"
          "   (ns per state, 10^6 temperatures, one composition)")
    with tempfile.TemporaryDirectory() as scratch:
        states = Path(scratch) / "t.bin"
        t.tofile(states)
        # molar_mass's states for the C loop: its compositions, row by row.
        compositions = Path(scratch) / "x.bin"
        numpy.broadcast_to(numpy.asarray(MIX), t.shape + (3,)).tofile(compositions)
        for name, export in ROUTINES:
            one = best_ns_per_state(name, t, 1)
            eight = best_ns_per_state(name, t, 8)
            c_loop, c_sum = subprocess.run(
                [str(BUILD / "export_loop"), str(BUILD / "ravodude.so"), export,
                 str(compositions if name == "molar_mass" else states),
                 str(REPETITIONS)], check=True, stdout=subprocess.PIPE, text=True).stdout.split()
            if checksum(call(name, t, 1)) != c_sum:
                sys.exit(f"{name}: the package's results differ from the C loop's")
            ratio = one / float(c_loop)
            print(f"{name:<15}{one:>10.1f}{eight:>11.1f}{float(c_loop):>9.1f}{ratio:>14.2f}"
                  f"{'' if ratio <= 1.5 else '   above the target of 1.5'}")

    t = numpy.linspace(200.0, 600.0, 10 ** 7)
    times = {workers: best_ns_per_state("viscosity", t, workers) * t.size / 1e6
             for workers in (1, 8)}
    speedup = times[1] / times[8]
    print(f"viscosity, 10^7 temperatures, with the result's allocation: 1 worker "
          f"{times[1]:.0f} ms, 8 workers {times[8]:.0f} ms: {speedup:.1f} times as fast"
          f"{'' if speedup >= 5 else ' (target: 5)'} on {os.cpu_count()} CPUs")

    for workers in (1, 8):
        tracemalloc.start()
        result = ravodude.viscosity(t, MIX, workers=workers)
        _, peak = tracemalloc.get_traced_memory()
        tracemalloc.stop()
        print(f"memory of a call beyond its result, 10^7 states, {workers} worker(s): "
              f"{(peak - result.nbytes) / 1024:.1f} KiB (input {t.nbytes >> 20} MiB, "
              f"result {result.nbytes >> 20} MiB)")


if __name__ == "__main__":
    main()
