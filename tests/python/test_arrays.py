"""Arrays of states: broadcasting, and exactly the bits of one call per state."""

import math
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


def _unaligned(values):
    """float64 values at an odd address, inside a byte buffer."""
    buffer = numpy.zeros(values.size * 8 + 1, dtype=numpy.uint8)
    array = buffer[1:].view(numpy.float64)
    array[:] = values
    return array


_TEMPERATURES = numpy.random.default_rng(5).uniform(1.0, 700.0, 60)
_COMPOSITIONS = numpy.random.default_rng(6).uniform(-1.0, 2.0, (60, 6))

# Inputs as they lie in memory, each read where it is or converted once:
# (name, t, x).
LAYOUTS = [
    ("every third temperature", _TEMPERATURES[::3], MIX),
    ("reversed", _TEMPERATURES[::-1], MIX),
    ("a transposed grid", _TEMPERATURES.reshape(6, 10).T, MIX),
    ("a column of a grid", _TEMPERATURES.reshape(12, 5)[:, 2], MIX),
    ("components every other column", _TEMPERATURES[:20], _COMPOSITIONS[:20, ::2]),
    ("compositions in Fortran order", _TEMPERATURES[:20],
     numpy.asfortranarray(_COMPOSITIONS[:20, :3])),
    ("reversed components", 300.0, _COMPOSITIONS[:, 2::-1]),
    ("unaligned doubles", _unaligned(_TEMPERATURES), _unaligned(_COMPOSITIONS[:, :3].ravel())
     .reshape(60, 3)),
    ("big-endian doubles", _TEMPERATURES.astype(">f8"), _COMPOSITIONS[:, :2].astype(">f8")),
    ("float32", _TEMPERATURES.astype(numpy.float32), _COMPOSITIONS[:, :3].astype(numpy.float32)),
    ("float16", _TEMPERATURES[:10].astype(numpy.float16), MIX),
    ("int8", numpy.arange(1, 128, 7, dtype=numpy.int8), numpy.array([1, 2, 3], dtype=numpy.int8)),
    ("int16", numpy.arange(-3, 700, 37, dtype=numpy.int16)[1:], numpy.array([[2, 0], [0, 5]],
                                                                            dtype=numpy.int16)[:, None]),
    ("int32 strided", numpy.arange(0, 6000, 7, dtype=numpy.int32)[1::50], MIX),
    ("int64 beyond 2^53", numpy.array([2**53 + 1, 2**62 + 1, 2**63 - 1], dtype=numpy.int64),
     numpy.array([1, 1, 1], dtype=numpy.int64)),
    ("uint8", numpy.arange(1, 255, 9, dtype=numpy.uint8), numpy.array([3, 0, 1], dtype=numpy.uint8)),
    ("uint16", numpy.arange(1, 60000, 4999, dtype=numpy.uint16), MIX),
    ("uint32", numpy.array([1, 300, 2**32 - 1], dtype=numpy.uint32), MIX),
    ("uint64 beyond 2^53", numpy.array([2**53 + 1, 2**64 - 1], dtype=numpy.uint64),
     numpy.array([2**64 - 1, 1], dtype=numpy.uint64)),
]


@pytest.mark.parametrize("name, t, x", LAYOUTS, ids=[layout[0] for layout in LAYOUTS])
def test_inputs_as_they_lie_give_the_bits_of_one_call_per_state(name, t, x):
    x_array = numpy.asarray(x)
    for function in TEMPERATURE_FUNCTIONS:
        result = function(t, x)
        assert result.dtype == numpy.float64 and result.flags.c_contiguous
        assert_each_state_as_one_call(function, t, x_array, result)
    molar_mass = ravodude.molar_mass(x_array)
    assert_each_state_as_one_call(ravodude.molar_mass, None, x_array, molar_mass)


def test_the_inputs_are_left_as_they_are():
    t = _TEMPERATURES.reshape(6, 10).T
    x = _COMPOSITIONS[:6, ::2]
    t_before, x_before = t.copy(), x.copy()
    ravodude.viscosity(t, x)
    ravodude.loading(t, x)
    assert t.tobytes() == t_before.tobytes() and x.tobytes() == x_before.tobytes()


# Enough states to be split over every worker (the package keeps at least
# 2^14 states per thread), and a length that does not divide evenly.
SPLIT_STATES = 8 * 2 ** 14 + 13


@pytest.mark.parametrize("function", TEMPERATURE_FUNCTIONS + [ravodude.molar_mass],
                         ids=lambda f: f.__name__)
def test_any_number_of_workers_gives_the_same_bits(function):
    rng = numpy.random.default_rng(17)
    t = rng.uniform(1.0, 700.0, SPLIT_STATES)
    x = rng.uniform(-1.0, 2.0, (SPLIT_STATES, 3))
    arguments = (x,) if function is ravodude.molar_mass else (t, x)
    one = function(*arguments)
    for workers in (2, 3, 8, -1):
        assert function(*arguments, workers=workers).tobytes() == one.tobytes(), workers
    # And those are the bits of one call per state, on a sample across the parts.
    sample = numpy.arange(0, SPLIT_STATES, 997)
    t_sample = None if function is ravodude.molar_mass else t[sample]
    assert_each_state_as_one_call(function, t_sample, x[sample], one[sample])


@pytest.mark.parametrize("workers, error", [(0, ValueError), (-10 ** 6, ValueError),
                                            (1.0, TypeError), (True, TypeError),
                                            ("2", TypeError), (None, TypeError)])
def test_workers_that_are_refused(workers, error):
    for function in TEMPERATURE_FUNCTIONS:
        with pytest.raises(error, match="workers"):
            function(numpy.full(3, 300.0), MIX, workers=workers)
        with pytest.raises(error, match="workers"):
            function(300.0, MIX, workers=workers)
    with pytest.raises(error, match="workers"):
        ravodude.molar_mass(MIX, workers=workers)


def test_workers_takes_numpy_integers():
    t = numpy.linspace(200.0, 600.0, 10)
    assert ravodude.viscosity(t, MIX, workers=numpy.int32(4)).tobytes() == \
        ravodude.viscosity(t, MIX).tobytes()


# Temperatures the loading refuses by default: (t, x, the index the error names).
NOT_ABOVE_ZERO = [
    (-5.0, MIX, "t = -5.0"),
    (0, [1.0], "t = 0.0"),
    (-0.0, (1.0, 0.5), "t = -0.0"),
    (numpy.float64(0.0), MIX, "t = 0.0"),
    (numpy.array([300.0, numpy.nan, -1.0, 0.0]), MIX, r"t\[2\] = -1.0"),
    (numpy.array([[300.0, 400.0], [1e-300, -0.0]]), MIX, r"t\[1, 1\] = -0.0"),
    (numpy.arange(-3, 5, dtype=numpy.int16)[::-1], MIX, r"t\[4\] = 0.0"),
    (numpy.linspace(600.0, -100.0, 701)[::2], [[0.2, 0.3, 0.5]], r"t\[300\] = 0.0"),
    ([300.0, -100.0], MIX, r"t\[1\] = -100.0"),
]


@pytest.mark.parametrize("t, x, where", NOT_ABOVE_ZERO, ids=repr)
def test_loading_refuses_temperatures_not_above_zero_before_any_call(capfd, t, x, where):
    with pytest.raises(ValueError, match=f"^{where} is not above zero: .* diagnostic record .*"
                                         f"standard output.* write_records=True"):
        ravodude.loading(t, x)
    with pytest.raises(ValueError, match=where):
        ravodude.loading(t, x, workers=8)
    captured = capfd.readouterr()
    assert captured.out == "" and captured.err == ""


def test_loading_refuses_the_first_of_a_large_array_whichever_worker_sees_it():
    t = numpy.full(SPLIT_STATES, 300.0)
    t[[70000, 20000, 100000]] = (-1.0, 0.0, -2.0)
    for workers in (1, 8):
        with pytest.raises(ValueError, match=r"^t\[20000\] = 0.0 "):
            ravodude.loading(t, MIX, workers=workers)


def test_nan_and_tiny_temperatures_are_not_refused_and_other_functions_take_any(capfd):
    t = numpy.array([numpy.nan, 5e-324, numpy.inf])
    result = ravodude.loading(t, MIX)
    assert numpy.isnan(result[0]).all()
    assert_each_state_as_one_call(ravodude.loading, t, numpy.array(MIX), result)
    assert all(math.isnan(v) for v in ravodude.loading(math.nan, MIX))
    cold = numpy.array([-5.0, 0.0, -0.0])
    for function in (ravodude.heat_capacity, ravodude.enthalpy, ravodude.viscosity):
        assert_each_state_as_one_call(function, cold, numpy.array(MIX), function(cold, MIX))
    assert capfd.readouterr().out == ""


def test_the_call_allocates_its_result_and_no_more_than_a_bounded_amount():
    """tracemalloc sees NumPy's allocations: besides the result, a call keeps
    only a bounded amount, whatever the number of states and the inputs' types."""
    tracemalloc = pytest.importorskip("tracemalloc")
    bound = 64 * 1024
    cases = [(numpy.linspace(200.0, 600.0, 10 ** 6), MIX, 1),
             (numpy.arange(1, 10 ** 6 + 1, dtype=numpy.int32), MIX, 1),
             (numpy.linspace(200.0, 600.0, 2 * 10 ** 6)[::2], numpy.tile(MIX, (10 ** 6, 1)), 8)]
    for t, x, workers in cases:
        for function in (ravodude.viscosity, ravodude.loading):
            tracemalloc.start()
            try:
                result = function(t, x, workers=workers)
                _, peak = tracemalloc.get_traced_memory()
            finally:
                tracemalloc.stop()
            assert result.nbytes <= peak <= result.nbytes + bound, (function.__name__, peak)
