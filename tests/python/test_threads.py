"""Threads calling at once get exactly the results of calls made one at a time."""

import numpy

import ravodude
from support import bits, run_together

THREADS = 4
ROUNDS = 200
TEMPERATURES = numpy.linspace(150.0, 650.0, 64)
COMPOSITIONS = [[1.0], [0.4, 0.6], [0.2, 0.3, 0.5], [0.1, 0.8, 0.1]]
FUNCTIONS = [ravodude.heat_capacity, ravodude.enthalpy, ravodude.viscosity, ravodude.loading]


def sweep():
    """Every function over every composition, as single states and as arrays, as bits."""
    out = []
    for function in FUNCTIONS:
        for x in COMPOSITIONS:
            out.append(numpy.asarray(function(TEMPERATURES, x)).tobytes())
            out.extend(b"".join(bits(v) for v in numpy.atleast_1d(function(float(t), x)))
                       for t in TEMPERATURES[::8])
        out.append(bits(ravodude.molar_mass(COMPOSITIONS[2])))
    return out


def test_four_threads_get_the_results_of_one():
    reference = sweep()
    mismatches = [0] * THREADS

    def work(index):
        for _ in range(ROUNDS):
            mismatches[index] += sweep() != reference

    assert run_together(work, THREADS) == []
    assert mismatches == [0] * THREADS
