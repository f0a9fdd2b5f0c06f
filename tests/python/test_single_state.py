"""One state, a number t and a list or tuple x: the quick path gives what the general path
gives, bit for bit, with its warnings and errors, and each thread its own results."""

import warnings
from fractions import Fraction

import numpy
import pytest

import ravodude
from ravodude import _evaluate, _module
from support import MIX, bits, long_double_is_x87, run_together

FUNCTIONS = [(ravodude.molar_mass, _module.MOLAR_MASS),
             (ravodude.heat_capacity, _module.HEAT_CAPACITY),
             (ravodude.enthalpy, _module.ENTHALPY),
             (ravodude.viscosity, _module.VISCOSITY),
             (ravodude.loading, _module.LOADING)]
BIG = 2 ** 62 + 1  # beyond 2^53: rounds to 2^62
X87 = long_double_is_x87()

# (t, x, whether the quick path takes it: True, False, or "t" when the
# temperature alone sends it to the general path, so that the molar mass,
# which reads none, takes it): every type of number the package accepts, in t
# and in x, each count of components, 1-D arrays of doubles as x, and the
# temperatures that are warned of or refused.
STATES = [
    (300.0, [0.2, 0.3, 0.5], True),
    (300.0, (0.2, 0.3, 0.5), True),
    (250.5, [1.0], True),
    (1e5, [0.4, 0.6], True),
    (300, [1, 0, 0], True),
    (300, [BIG, 3, 5], True),
    (300, [BIG, 3, -5], False),  # below zero: warned of on the general path
    (2 ** 60 + 3, [0.2, 0.3], True),
    (numpy.float64(300.0), [0.2, 0.3, 0.5], True),
    (350.0, [numpy.float64(0.2), 0.3, numpy.float64(0.5)], True),
    (5e-324, [1.0], True),  # above zero: taken, and the module's NaN goes to the general path
    (1e-310, [0.2, 0.3, 0.5], True),
    (float("inf"), MIX, True),
    (300.0, [float("nan"), 0.3, 0.5], True),
    (300.0, [float("inf"), -1e300, 5e-324], False),
    (300.0, [-0.0, -float("nan"), 5e-324], True),  # neither is below zero
    (float("nan"), MIX, "t"),
    (0.0, MIX, "t"),
    (-0.0, MIX, "t"),
    (-5, MIX, "t"),
    (-float("inf"), MIX, "t"),
    (numpy.float32(300.5), MIX, True),
    (numpy.float32(1e-40), [1.0], "t"),  # subnormal: converted on its bits
    (numpy.float32("nan"), [1.0], "t"),
    (numpy.float32("inf"), [1.0], "t"),
    (numpy.float16(2.0 ** -24), [1.0], "t"),
    (numpy.float16(1000.5), [1.0], True),
    (numpy.int64(2 ** 60 + 3), MIX, True),
    (numpy.uint64(2 ** 64 - 1), MIX, True),
    (numpy.longlong(300), MIX, True),
    (numpy.int8(-3), MIX, "t"),
    (Fraction(600, 2), MIX, "t"),
    (300.0, [numpy.float32(0.1), numpy.float16(0.5), numpy.int64(BIG)], True),
    (300.0, [numpy.float32(1e-40), numpy.float16(0.5), numpy.int64(BIG)], False),
    (300.0, [numpy.float32(0.0), 1.0], False),
    (300.0, [Fraction(1, 3), numpy.uint8(2)], False),
    (300.0, [Fraction(1, 3 * 2 ** 1040)], False),
    (300.0, numpy.array([0.2, 0.3, 0.5]), True),
    (numpy.float32(300.0), numpy.array([0.2, 0.7]), True),
    (300, numpy.array([1.0]), True),
    (300.0, numpy.array([0.2, 0.3, 0.5])[::2], True),
    (300.0, numpy.array([0.2, -0.3]), False),
    (300.0, numpy.array([0.2, 0.3, 0.5], dtype=">f8"), False),
    (300.0, numpy.array([1, 2]), False),
    (300.0, numpy.array([0.2, 0.3, 0.5], dtype=numpy.float32), False),
]
if X87:
    STATES += [(numpy.longdouble(300), MIX, "t"),  # converted on its bits
               (numpy.longdouble(300) + numpy.longdouble(2.0 ** -50), MIX, "t"),
               (300.0, [numpy.longdouble(1) / 3, 0.5], False)]

# Refused with the general path's messages, before any call of the module.
REFUSED_T = [True, numpy.bool_(True), "300", None, 300 + 0j, 10 ** 400, numpy.ma.masked]
REFUSED_X = [[], [0.1, 0.2, 0.3, 0.4], [True, 0.5], [0.5, None], [10 ** 400], [1 + 0j], "abc",
             numpy.ma.masked_array([0.5, 0.5], mask=[False, True]), numpy.array([]),
             numpy.zeros(4),
             (0.5, "0.5")]


def outcome(call):
    """The result's type and bits, or the error, and the warnings with the file they
    point at, as the caller sees them."""
    with warnings.catch_warnings(record=True) as caught:
        warnings.simplefilter("always")
        try:
            result = call()
        except (TypeError, ValueError) as error:
            got = (type(error), str(error))
        else:
            got = (type(result), [bits(v) for v in numpy.ravel(result)])
    return got, [(w.category, str(w.message), w.filename) for w in caught]


def arguments(routine, t, x):
    """The arguments of the package's function."""
    return (x,) if routine is _module.MOLAR_MASS else (t, x)


def state(routine, t, x):
    """t and x as evaluate() and the quick path take them: t None for the molar mass."""
    return (None, x) if routine is _module.MOLAR_MASS else (t, x)


def array_paths(routine, t, x):
    """The state as arrays: nested lists, converted number by number, and, where
    NumPy keeps each number's type, arrays of that type, which the loop converts."""
    paths = [arguments(routine, [t], [list(x)])]
    t_array, x_array = numpy.asarray([t]), numpy.asarray([list(x)])
    if t_array.dtype != object and x_array.dtype != object:
        paths.append(arguments(routine, t_array, x_array))
    return paths


@pytest.mark.parametrize("t, x, quick", STATES, ids=repr)
@pytest.mark.parametrize("function, routine", FUNCTIONS, ids=lambda f: getattr(f, "__name__", None) or f.name)
def test_one_state_gives_the_general_path_and_the_array_path(function, routine, t, x, quick):
    general = outcome(lambda: _evaluate.evaluate(routine, *state(routine, t, x)))
    got = outcome(lambda: function(*arguments(routine, t, x)))
    assert got == general
    assert all(filename == __file__ for _, _, filename in got[1])  # the caller's line

    fast = _evaluate.single_state(routine)(*state(routine, t, x))
    quick = quick is True or (quick == "t" and routine is _module.MOLAR_MASS)
    if fast is not _evaluate.FALLBACK:
        assert quick
        assert (type(fast), [bits(v) for v in numpy.ravel(fast)]) == got[0]
    else:  # left to the general path: not a state for the quick one, or a NaN (first) result
        assert not quick or numpy.isnan(numpy.ravel(_evaluate.evaluate(routine, t, x))[0])

    if got[0][0] is ValueError:
        assert routine is _module.LOADING and "is not above zero" in got[0][1]
        return
    for path in array_paths(routine, t, x):
        with warnings.catch_warnings():
            warnings.simplefilter("ignore")
            array = function(*path)
        assert [bits(v) for v in numpy.ravel(array)] == got[0][1], path


@pytest.mark.parametrize("t", REFUSED_T, ids=repr)
@pytest.mark.parametrize("function, routine", FUNCTIONS[1:], ids=lambda f: getattr(f, "__name__", None) or f.name)
def test_temperatures_refused_as_the_general_path_refuses_them(function, routine, t):
    got = outcome(lambda: function(t, MIX))
    assert got == outcome(lambda: _evaluate.evaluate(routine, t, MIX))
    assert got[0][0] in (TypeError, ValueError)


@pytest.mark.parametrize("x", REFUSED_X, ids=repr)
@pytest.mark.parametrize("function, routine", FUNCTIONS, ids=lambda f: getattr(f, "__name__", None) or f.name)
def test_components_refused_as_the_general_path_refuses_them(function, routine, x):
    got = outcome(lambda: function(*arguments(routine, 300.0, x)))
    assert got == outcome(lambda: _evaluate.evaluate(routine, *state(routine, 300.0, x)))
    assert got[0][0] in (TypeError, ValueError)


def test_the_quick_path_follows_the_module_in_use():
    """load() gives a module of its own: its routines, not those of the one before."""
    before = ravodude.heat_capacity(300.0, MIX)
    first = _module.current()
    ravodude.load(first.path)
    assert _module.current() is not first
    assert bits(ravodude.heat_capacity(300.0, MIX)) == bits(before)
    assert _evaluate.single_state(_module.HEAT_CAPACITY)(300.0, MIX) == before


def test_threads_calling_at_once_get_their_own_results():
    """Each thread its own states, so that a result that crossed to another thread shows."""
    threads = 6
    rounds = 2000
    states = [(200.0 + 50 * k, [0.1 * (k + 1), 0.3, 0.6 - 0.05 * k][:1 + k % 3]) for k in range(threads)]
    calls = [(f, (x,) if f is ravodude.molar_mass else (t, x)) for t, x in states for f, _ in FUNCTIONS]
    expected = [[bits(v) for v in numpy.atleast_1d(f(*a))] for f, a in calls]
    per_thread = [[i for i in range(len(calls)) if i % threads == k] for k in range(threads)]
    wrong = [0] * threads

    def work(k):
        for _ in range(rounds):
            for i in per_thread[k]:
                function, arguments = calls[i]
                wrong[k] += [bits(v) for v in numpy.atleast_1d(function(*arguments))] != expected[i]

    assert run_together(work, threads) == []
    assert wrong == [0] * threads
