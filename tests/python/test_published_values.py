"""The published values of every routine, bit for bit, through one state and through arrays.

The values are those of the module's own tests, from tests/data/published_values.csv.
"""

import doctest
import warnings

import numpy
import pytest

import ravodude
from support import published_values, same

FUNCTIONS = {
    "SU55IF_PUAVMOLW": ravodude.molar_mass,
    "SU55IF_PUGHCAPMCV": ravodude.heat_capacity,
    "SU55IF_PUGENTHM": ravodude.enthalpy,
    "SU55IF_PUGVISC": ravodude.viscosity,
    "SU55IF_PUGISOC": ravodude.loading,
}
PUBLISHED = published_values()


def case_id(case):
    return f"{FUNCTIONS[case.export].__name__}-t={case.t}-x={case.x}"


def call(case, t, x):
    function = FUNCTIONS[case.export]
    with warnings.catch_warnings():
        warnings.simplefilter("ignore", RuntimeWarning)  # the published states at 0 K
        return function(x) if case.t is None else function(t, x)


def assert_same(expected, actual):
    assert len(actual) == len(expected)
    for e, a in zip(expected, actual):
        assert same(e, a), (expected, actual)


def test_every_function_has_published_values():
    assert {case.export for case in PUBLISHED} == set(FUNCTIONS)


@pytest.mark.parametrize("case", PUBLISHED, ids=case_id)
def test_one_state_gives_the_published_bits(case):
    result = call(case, case.t, case.x)
    if FUNCTIONS[case.export] is ravodude.loading:
        assert type(result) is tuple and all(type(v) is float for v in result)
        assert_same(case.expected, result)
    else:
        assert type(result) is float
        assert_same(case.expected, (result,))


@pytest.mark.parametrize("case", PUBLISHED, ids=case_id)
def test_arrays_give_the_published_bits(case):
    repeated = 4
    x_rows = numpy.tile(numpy.array(case.x, dtype=float), (repeated, 1))
    t_column = None if case.t is None else numpy.full(repeated, case.t)
    result = call(case, t_column, x_rows)
    assert isinstance(result, numpy.ndarray) and result.dtype == numpy.float64
    assert len(result) == repeated
    for row in result:
        assert_same(case.expected, numpy.atleast_1d(row).tolist())


@pytest.mark.parametrize("case", PUBLISHED, ids=case_id)
def test_numpy_scalars_give_the_published_bits(case):
    result = call(case, None if case.t is None else numpy.float64(case.t), numpy.array(case.x))
    if FUNCTIONS[case.export] is ravodude.loading:
        assert type(result) is numpy.ndarray and result.shape == (len(case.x),)
        assert_same(case.expected, result.tolist())
    else:
        assert type(result) is numpy.float64
        assert_same(case.expected, (float(result),))


def test_worked_values_of_the_docstrings():
    for module in (ravodude, ravodude._module):
        outcome = doctest.testmod(module)
        assert outcome.attempted > 0 and outcome.failed == 0, module.__name__
