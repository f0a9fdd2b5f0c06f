"""Arrays of states: broadcasting, and exactly the bits of one call per state."""

from fractions import Fraction

import numpy
import pytest

import ravodude
from support import MIX, bits

TEMPERATURE_FUNCTIONS = [ravodude.heat_capacity, ravodude.enthalpy, ravodude.viscosity,
                         ravodude.loading]


def states(t_shape, x_shape, seed):
    """Temperatures from 1 K to 700 K and component values from -1 to 2."""
    rng = numpy.random.default_rng(seed)
    t = rng.uniform(1.0, 700.0, t_shape) if t_shape is not None else 300.0
    return t, rng.uniform(-1.0, 2.0, x_shape)


def bit_list(result):
    """The bits of a single-state result: a float, or a tuple for the loading."""
    return [bits(v) for v in (result if isinstance(result, tuple) else (result,))]


def assert_each_state_as_one_call(function, t, x, result):
    """Every element of the array result has the bits of the single-state call."""
    state_shape = numpy.broadcast_shapes(numpy.shape(t), x.shape[:-1])
    t_all = numpy.broadcast_to(t, state_shape)
    x_all = numpy.broadcast_to(x, state_shape + x.shape[-1:])
    for index in numpy.ndindex(state_shape):
        components = [float(v) for v in x_all[index]]
        if t is None:
            single = function(components)
        else:
            single = function(float(t_all[index]), components)
        actual = tuple(result[index]) if isinstance(single, tuple) else float(result[index])
        assert bit_list(actual) == bit_list(single), (index, t_all[index])


# (shape of t or None for a float, shape of x, shape of the result)
BROADCASTS = [
    ((), (3,), ()),
    ((1000,), (3,), (1000,)),
    (None, (4, 3), (4,)),
    ((5, 1), (4, 3), (5, 4)),
    ((2, 3), (3,), (2, 3)),
    ((2, 3), (2, 3, 2), (2, 3)),
    ((6,), (6, 1), (6,)),
    ((1, 4), (3, 1, 2), (3, 4)),
    ((0,), (3,), (0,)),
]


@pytest.mark.parametrize("function", TEMPERATURE_FUNCTIONS, ids=lambda f: f.__name__)
@pytest.mark.parametrize("t_shape, x_shape, shape", BROADCASTS)
def test_broadcast_shape_and_bits(function, t_shape, x_shape, shape):
    t, x = states(t_shape, x_shape, seed=len(shape) * 7 + x_shape[-1])
    result = function(t, x)
    nc = x_shape[-1]
    assert result.shape == (shape + (nc,) if function is ravodude.loading else shape)
    assert result.dtype == numpy.float64 and result.flags.c_contiguous
    assert_each_state_as_one_call(function, t, x, result)


@pytest.mark.parametrize("x_shape, shape", [((3,), ()), ((4, 3), (4,)), ((2, 5, 2), (2, 5)),
                                            ((0, 1), (0,))])
def test_molar_mass_of_an_array_of_compositions(x_shape, shape):
    _, x = states(None, x_shape, seed=11)
    result = ravodude.molar_mass(x)
    assert result.shape == shape
    assert_each_state_as_one_call(ravodude.molar_mass, None, x, result)


def test_extreme_and_non_finite_temperatures_go_through_as_they_are():
    t = numpy.array([numpy.nan, numpy.inf, -numpy.inf, 0.0, -0.0, 5e-324, 1e308, 273.1499938964844])
    for function in (ravodude.heat_capacity, ravodude.enthalpy, ravodude.viscosity):
        assert_each_state_as_one_call(function, t, numpy.array(MIX), function(t, MIX))


def test_loading_of_a_sweep_over_compositions():
    t = numpy.linspace(200.0, 600.0, 50)[:, numpy.newaxis]
    x = numpy.array([[1.0, 0.0, 0.0], MIX, [0.1, 0.8, 0.1]])
    result = ravodude.loading(t, x)
    assert result.shape == (50, 3, 3)
    assert not result[..., 1].any()  # component 2 never adsorbs
    assert_each_state_as_one_call(ravodude.loading, t, x, result)


# Other numeric inputs are converted to double exactly as float() does.
@pytest.mark.parametrize("t, x, same_as_t, same_as_x", [
    (numpy.arange(250, 260), MIX, numpy.arange(250.0, 260.0), MIX),
    (numpy.arange(250, 260, dtype=numpy.uint16), MIX, numpy.arange(250.0, 260.0), MIX),
    ([300, 350.5], MIX, numpy.array([300.0, 350.5]), MIX),
    (300.0, [[0.2, 0.3, 0.5], [1, 0, 0]], 300.0, numpy.array([MIX, [1.0, 0.0, 0.0]])),
    (300.0, numpy.array(MIX, dtype=numpy.float32), 300.0,
     numpy.array([float(v) for v in numpy.array(MIX, dtype=numpy.float32)])),
    (numpy.linspace(200, 600, 30)[::3], numpy.asfortranarray(numpy.tile(MIX, (10, 1))),
     numpy.linspace(200, 600, 30)[::3].copy(), numpy.tile(MIX, (10, 1))),
])
def test_numeric_inputs_of_other_types(t, x, same_as_t, same_as_x):
    for function in TEMPERATURE_FUNCTIONS:
        assert function(t, x).tobytes() == function(same_as_t, same_as_x).tobytes()


@pytest.mark.parametrize("t, x, same_as_t, same_as_x", [
    (300, [1, 0, 0], 300.0, [1.0, 0.0, 0.0]),
    (300.0, [numpy.float32(0.5), numpy.int64(1)], 300.0, [0.5, 1.0]),
    (Fraction(601, 2), (Fraction(1, 3), 0.5), 300.5, [1 / 3, 0.5]),
])
def test_numbers_of_other_types_are_one_state(t, x, same_as_t, same_as_x):
    for function in TEMPERATURE_FUNCTIONS:
        result = function(t, x)
        expected = function(same_as_t, same_as_x)
        assert type(result) is type(expected)
        assert bit_list(result) == bit_list(expected)


# Plain Python in, plain Python out; NumPy in, NumPy out. (t, x, the shape of
# the states with NumPy's types, None for plain Python)
RESULT_TYPES = [
    (300.0, MIX, None),
    (300, (1, 0), None),
    (300.0, [numpy.float64(0.2), numpy.int64(1)], None),  # NumPy's numbers in a plain list
    (numpy.float64(300.0), MIX, ()),
    (numpy.float32(300.0), (1, 0), ()),
    (numpy.int64(300), MIX, ()),
    (300.0, numpy.array(MIX), ()),
    (numpy.array(300.0), MIX, ()),
    (numpy.float64(300.0), numpy.array(MIX), ()),
    ([300.0, 400.0], MIX, (2,)),
    (300.0, [MIX, [1, 0, 0]], (2,)),
    (numpy.array([300.0]), MIX, (1,)),
    (numpy.full((2, 1), 300.0), numpy.array([MIX] * 3), (2, 3)),
]


@pytest.mark.parametrize("t, x, shape", RESULT_TYPES, ids=repr)
def test_result_types(t, x, shape):
    x_rows = numpy.asarray(x, dtype=float)
    nc = x_rows.shape[-1]
    for function in TEMPERATURE_FUNCTIONS:
        result = function(t, x)
        per_component = function is ravodude.loading
        if shape is None:
            if per_component:
                assert type(result) is tuple and len(result) == nc
                assert all(type(v) is float for v in result)
            else:
                assert type(result) is float
        elif shape == () and not per_component:
            assert type(result) is numpy.float64
        else:
            assert type(result) is numpy.ndarray and result.dtype == numpy.float64
            assert result.shape == shape + ((nc,) if per_component else ())
        assert_each_state_as_one_call(function, numpy.asarray(t, dtype=float), x_rows,
                                      numpy.asarray(result))


@pytest.mark.parametrize("x, result_type", [
    (MIX, float),
    ((1, 0), float),
    (numpy.array(MIX), numpy.float64),
    (numpy.array([1.0], dtype=numpy.float32), numpy.float64),
])
def test_molar_mass_result_types(x, result_type):
    result = ravodude.molar_mass(x)
    assert type(result) is result_type
    assert bits(result) == bits(ravodude.molar_mass([float(v) for v in x]))
