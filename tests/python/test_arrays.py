"""Arrays of states: broadcasting, and exactly the bits of one call per state."""

import math
import warnings
from fractions import Fraction

import numpy
import pytest

import ravodude
from support import MIX, bits, long_double_is_x87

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


@pytest.mark.filterwarnings("ignore:temperature at or below zero")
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


# Other numeric inputs are converted to the nearest double, ties to even.
@pytest.mark.parametrize("t, x, same_as_t, same_as_x", [
    (numpy.array([300.0, 2.0 ** -24], dtype=numpy.float16), MIX, numpy.array([300.0, 2.0 ** -24]), MIX),
    (numpy.array([2 ** 62 + 1, 2 ** 53 + 3], dtype=numpy.uint64), MIX,
     numpy.array([2.0 ** 62, 2.0 ** 53 + 4]), MIX),
    (300.0, [[Fraction(1, 3), 0, 0]], 300.0, numpy.array([[1 / 3, 0.0, 0.0]])),
    (300.0, numpy.array([1e-41, 0.5], dtype=">f4"), 300.0, numpy.array([7136 * 2.0 ** -149, 0.5])),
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
        with pytest.warns(RuntimeWarning):
            assert_each_state_as_one_call(function, cold, numpy.array(MIX), function(cold, MIX))
    assert capfd.readouterr().out == ""


@pytest.mark.skipif(not long_double_is_x87(), reason="long double is not x87's extended format here")
def test_long_doubles_convert_to_the_nearest_double():
    # 300 + 2^-50 and 1 + 3 * 2^-53, a tie that goes to the even 1 + 2^-51
    t = numpy.array([300, 1], dtype=numpy.longdouble) + numpy.array([2.0 ** -50, 3 * 2.0 ** -53],
                                                                    dtype=numpy.longdouble)
    expected = ravodude.enthalpy(numpy.array([300.0, 1 + 2.0 ** -51]), MIX)
    assert ravodude.enthalpy(t, MIX).tobytes() == expected.tobytes()
    assert bits(ravodude.enthalpy(t[0], MIX)) == bits(expected[0])


# --- out= ---

def untouched_beside(shape, view):
    """A block of -1.0 of `shape` and the view of it that `view` takes."""
    block = numpy.full(shape, -1.0)
    return block, view(block)


def unaligned(shape):
    raw = numpy.zeros(8 * math.prod(shape) + 1, dtype=numpy.uint8)
    out = raw[1:].view(numpy.float64).reshape(shape)
    assert not out.flags.aligned
    return out


# function, t, x, out: a contiguous array, a strided slice of a larger one, a
# transposed one, one of more states than t and x make, an unaligned one
T4 = numpy.linspace(250.0, 400.0, 4)
X43 = numpy.random.default_rng(7).uniform(0.0, 1.0, (4, 3))
OUTS = [
    (ravodude.viscosity, T4, MIX, lambda: numpy.empty(4)),
    (ravodude.loading, T4[:3], MIX, lambda: untouched_beside((6, 8), lambda b: b[::2, 1:4])),
    (ravodude.molar_mass, None, X43, lambda: numpy.empty((1, 4)).T[:, 0]),
    (ravodude.heat_capacity, 300.0, MIX, lambda: numpy.empty((2, 2))),
    (ravodude.loading, T4, X43, lambda: unaligned((4, 3))),
    (ravodude.enthalpy, T4[:, None], MIX, lambda: numpy.empty((2, 4, 1))[1]),
]


@pytest.mark.parametrize("function, t, x, make_out", OUTS, ids=range(len(OUTS)))
def test_out_receives_the_bits_of_a_call_without_it(function, t, x, make_out):
    made = make_out()
    block, out = made if isinstance(made, tuple) else (None, made)
    arguments = (x,) if t is None else (t, x)
    expected = numpy.broadcast_to(function(*arguments), out.shape)
    assert function(*arguments, out=out) is out
    assert out.tobytes() == expected.tobytes()
    if block is not None:  # only the view is written
        assert (block == -1.0).sum() == block.size - out.size


def test_out_may_overlap_the_inputs_which_are_read_as_they_were():
    t = numpy.linspace(250.0, 400.0, 50)
    expected = ravodude.viscosity(t, MIX)
    ravodude.viscosity(t, MIX, out=t)
    assert t.tobytes() == expected.tobytes()
    t = numpy.linspace(250.0, 400.0, 50)
    expected = ravodude.viscosity(t, MIX)[::-1]
    ravodude.viscosity(t, MIX, out=t[::-1])
    assert t.tobytes() == expected.tobytes()
    x = X43.copy()
    expected = ravodude.loading(T4, x)
    assert ravodude.loading(T4, x, out=x) is x
    assert x.tobytes() == expected.tobytes()


@pytest.mark.parametrize("out, error, message", [
    ([0.0] * 4, TypeError, "out must be a NumPy array of float64, not list"),
    (numpy.empty(4, dtype=numpy.float32), TypeError, "out must be an array of float64 .* not of <f4"),
    (numpy.empty(4, dtype=">f8"), TypeError, "out must be an array of float64 .* not of >f8"),
    (numpy.empty(5), ValueError, r"out has shape \(5,\), not that of the states: \(4,\)"),
    (numpy.empty((4, 1)), ValueError, r"out has shape \(4, 1\)"),
    (numpy.broadcast_to(numpy.empty(1), (4,)), ValueError, "out is read-only"),
    (numpy.lib.stride_tricks.as_strided(numpy.empty(4), (4,), (0,)), ValueError,
     "out has elements that share memory"),
], ids=repr)
def test_out_that_is_refused(out, error, message):
    before = numpy.array(out, copy=True)
    with pytest.raises(error, match=message):
        ravodude.viscosity(T4, MIX, out=out)
    assert numpy.array(out).tobytes() == before.tobytes()


def test_the_loading_needs_out_with_a_last_axis_of_one_value_per_component():
    with pytest.raises(ValueError, match=r"out has shape \(4,\), not that of the states, then one "
                                         r"value per component: \(4, 3\)"):
        ravodude.loading(T4, MIX, out=numpy.empty(4))
    with pytest.raises(ValueError, match=r"out has shape \(4, 2\)"):
        ravodude.loading(T4, MIX, out=numpy.empty((4, 2)))


# --- axis= ---

@pytest.mark.parametrize("x, axis, same_as", [
    (X43.T, 0, X43),
    (X43.T, -2, X43),
    (X43.reshape(2, 2, 3).transpose(0, 2, 1), 1, X43.reshape(2, 2, 3)),
    (X43[:1].T, 0, X43[:1]),  # one state, components as a column
])
def test_axis_names_the_axis_of_the_components(x, axis, same_as):
    assert ravodude.molar_mass(x, axis=axis).tobytes() == ravodude.molar_mass(same_as).tobytes()
    t = numpy.full(same_as.shape[:-1], 300.0)
    for function in TEMPERATURE_FUNCTIONS:
        result = function(t, x, axis=axis)
        assert result.tobytes() == function(t, same_as).tobytes()
    assert ravodude.loading(300.0, x, axis=axis).shape == same_as.shape  # components last


@pytest.mark.parametrize("x, axis, error, message", [
    (numpy.ones((3, 7)), -1, ValueError,
     r"along axis 1, not 7; x has shape \(3, 7\): if axis 0 holds the component values, "
     r"pass axis=0 \(or x.T\)$"),
    (numpy.ones((2, 3, 7)), -1, ValueError, r"if axis 1 holds the component values, pass axis=1$"),
    (numpy.ones((5, 7)), -1, ValueError, r"along axis 1, not 7$"),
    (numpy.ones((3, 7)), 2, ValueError, r"axis=2 is beyond the 2 axes of x"),
    (numpy.ones((3, 7)), 1.0, TypeError, "axis must be an integer, not float"),
    (numpy.ones((3, 7)), True, TypeError, "axis must be an integer, not bool"),
    ([0.2, 0.8], 1, ValueError, r"axis=1 is beyond the 1 axes of x"),
], ids=repr)
def test_axis_errors_and_their_hints(x, axis, error, message):
    with pytest.raises(error, match=message):
        ravodude.heat_capacity(300.0, x, axis=axis)


# --- warnings ---

@pytest.mark.parametrize("t, where", [
    (-0.0, "t = -0.0"),
    (numpy.array([[300.0, 1e-300], [-5.0, 0.0]]), r"t\[1, 0\] = -5.0"),
    (numpy.array([250, 0, 400], dtype=numpy.int16), r"t\[1\] = 0.0"),
    (numpy.array([300.0, -numpy.inf]), r"t\[1\] = -inf"),
], ids=repr)
def test_a_temperature_not_above_zero_warns_and_gives_the_module_value(t, where):
    for function in (ravodude.heat_capacity, ravodude.enthalpy, ravodude.viscosity):
        with pytest.warns(RuntimeWarning, match=f"^temperature at or below zero encountered in "
                                                f"{function.__name__}: {where}; ") as caught:
            result = function(t, MIX)
        assert len(caught) == 1 and caught[0].filename == __file__  # the caller's line
        with warnings.catch_warnings():
            warnings.simplefilter("ignore")
            if numpy.ndim(t):
                assert_each_state_as_one_call(function, t, numpy.array(MIX), result)


@pytest.mark.parametrize("t", [numpy.nan, 5e-324, numpy.inf, numpy.array([1e-320, numpy.nan, 1.0]),
                               numpy.array([1e-45], dtype=numpy.float32)], ids=repr)
def test_temperatures_above_zero_and_nan_give_no_warning(t):
    with warnings.catch_warnings():
        warnings.simplefilter("error")
        for function in (ravodude.heat_capacity, ravodude.enthalpy, ravodude.viscosity):
            function(t, MIX)


# t, x, axis, where the first component value below zero is, as the caller's x
# is indexed: one state, arrays with broadcasting and axis=, the first found
# by any of four workers.
NEGATIVE_X = numpy.full((4 * 2 ** 14, 2), 0.5)
NEGATIVE_X[[60000, 30000], 1] = -0.5
NEGATIVE = [
    (300.0, [0.5, -0.0, -1e-300], -1, r"x\[2\] = -1e-300"),
    (300.0, numpy.array([-numpy.inf, -1.0]), -1, r"x\[0\] = -inf"),
    (numpy.full((2, 3), 300.0), numpy.array([[[0.2, 0.3]], [[0.1, -0.2]]]), -1,
     r"x\[1, 0, 1\] = -0.2"),
    (numpy.array([300.0, 350.0]), numpy.array([[0.2, 0.3], [0.5, -1.0], [0.1, 0.1]]), 0,
     r"x\[1, 1\] = -1.0"),
    (300.0, numpy.array([[1, 2], [3, -4]], dtype=numpy.int8), -1, r"x\[1, 1\] = -4.0"),
    (numpy.full(4 * 2 ** 14, 300.0), NEGATIVE_X, -1, r"x\[30000, 1\] = -0.5"),
]


@pytest.mark.parametrize("t, x, axis, where", NEGATIVE, ids=repr)
def test_a_negative_component_value_warns_once_and_gives_the_module_value(t, x, axis, where):
    for function in (ravodude.molar_mass, ravodude.heat_capacity, ravodude.enthalpy,
                     ravodude.viscosity, ravodude.loading):
        arguments = (x,) if function is ravodude.molar_mass else (t, x)
        with pytest.warns(RuntimeWarning, match=f"^negative component value encountered in "
                                                f"{function.__name__}: {where}; ") as caught:
            result = function(*arguments, axis=axis, workers=4)
        assert len(caught) == 1 and caught[0].filename == __file__  # the caller's line
        with warnings.catch_warnings():
            warnings.simplefilter("ignore")
            expected = function(*arguments, axis=axis)
        assert numpy.asarray(result).tobytes() == numpy.asarray(expected).tobytes()


@pytest.mark.parametrize("x", [[0.5, -0.0], [-numpy.nan, 0.5], numpy.array([-0.0, 1e-320])],
                         ids=repr)
def test_negative_zero_and_nan_components_give_no_warning(x):
    with warnings.catch_warnings():
        warnings.simplefilter("error")
        ravodude.molar_mass(x)
        for function in (ravodude.heat_capacity, ravodude.enthalpy, ravodude.viscosity,
                         ravodude.loading):
            function(300.0, x)


def test_dir_shows_the_public_names_alone():
    assert dir(ravodude) == sorted(ravodude.__all__ + ["__version__"])
    assert all(hasattr(ravodude, name) for name in dir(ravodude))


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


@pytest.mark.parametrize("name, engine_kind, loop_kind", [
    ("viscosity", 3, 1),  # KIND_ENGINE_VISCOSITY, KIND_TEMPERATURE
    ("loading", 4, 2),  # KIND_ENGINE_LOADING, KIND_PER_COMPONENT
    ("molar_mass", 5, 0),  # KIND_ENGINE_MOLAR_MASS, KIND_COMPOSITION
    ("heat_capacity", 6, 1),  # KIND_ENGINE_HEAT_CAPACITY
    ("enthalpy", 7, 1),  # KIND_ENGINE_ENTHALPY
])
def test_the_engine_computes_only_for_the_module_the_package_ships(monkeypatch, name, engine_kind,
                                                                   loop_kind):
    """A property of the module beside the package goes to the array library's
    engine; of a module given to ravodude.load(), one export call per state. The
    same file here, so the same bits."""
    loop = ravodude._module.array_loop()
    called = []
    real_evaluate = loop.evaluate

    def evaluate(*arguments):
        called.append(arguments[1])
        return real_evaluate(*arguments)

    monkeypatch.setattr(loop, "evaluate", evaluate)
    function = getattr(ravodude, name)
    t = numpy.linspace(200.0, 600.0, 1001)
    x = numpy.linspace(0.0, 1.0, 3 * 1001).reshape(1001, 3) - 0.1  # some below zero, which warns
    arguments = (x,) if name == "molar_mass" else (t, x)
    with pytest.warns(RuntimeWarning):
        shipped = function(*arguments)
    monkeypatch.setattr(ravodude._module, "_current",
                        ravodude._module.Module(ravodude.module_file(), ravodude._module.FROM_LOAD))
    with pytest.warns(RuntimeWarning):
        loaded = function(*arguments)
    assert called == [engine_kind, loop_kind]
    assert shipped.view(numpy.uint64).tolist() == loaded.view(numpy.uint64).tolist()
