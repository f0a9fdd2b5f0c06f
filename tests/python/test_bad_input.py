"""Bad input gets its exception before the module is called."""

import ctypes
import threading
from collections import Counter

import numpy
import pytest

import ravodude
from support import MIX, long_double_is_x87


class SpyModule:
    """Stands in for the loaded module: counts the calls of each routine and
    passes them on to the real module, but for those that `drops` picks by
    their number (from 0, per routine) and the first value of their state,
    which return without completing.
    The array loop calls it too, through a C function pointer."""

    def __init__(self, real, drops=lambda number, first_value: False):
        self.path = real.path
        self.shipped = False  # its exports are the spy's: the loop calls them per state
        self.calls = Counter()
        self._real = real
        self._drops = drops
        self._pointers = {}
        self.threads = set()

    def function(self, routine):
        real_function = self._real.function(routine)

        def spy(*arguments):
            # The kernel's thread id: a worker that ends early may leave its
            # pthread_t, which get_ident gives, to the next one started.
            self.threads.add(threading.get_native_id())
            number = self.calls[routine.export]
            self.calls[routine.export] += 1
            if not self._drops(number, ctypes.c_double.from_address(arguments[0]).value):
                real_function(*arguments)

        return spy

    def address(self, routine):
        if routine.export not in self._pointers:
            prototype = ctypes.CFUNCTYPE(None, *[ctypes.c_void_p] * routine.argument_count)
            self._pointers[routine.export] = prototype(self.function(routine))
        return ctypes.cast(self._pointers[routine.export], ctypes.c_void_p).value


@pytest.fixture
def spy(monkeypatch):
    spy_module = SpyModule(ravodude._module.current())
    monkeypatch.setattr(ravodude._module, "_current", spy_module)
    return spy_module


def test_the_spy_sees_good_calls(spy):
    assert ravodude.viscosity(300.0, MIX) == 0.000561857206375202
    ravodude.loading(numpy.full(5, 300.0), MIX)
    assert spy.calls == Counter({"SU55IF_PUGVISC": 1, "SU55IF_PUGISOC": 5})
    assert spy.threads == {threading.get_native_id()}


@pytest.mark.parametrize("states, workers, threads", [
    (4 * 2 ** 14, 4, 4),  # one thread per worker, none of them the caller's
    (4 * 2 ** 14, 8, 4),  # at least 2^14 states per thread
    (2 ** 14 - 1, 8, 1),  # a small array stays with the caller
    (3 * 2 ** 14, 1, 1),
])
def test_workers_split_the_calls_over_threads(spy, states, workers, threads):
    ravodude.heat_capacity(numpy.full(states, 300.0), MIX, workers=workers)
    assert spy.calls == Counter({"SU55IF_PUGHCAPMCV": states})
    assert len(spy.threads) == threads
    assert (threading.get_native_id() in spy.threads) == (threads == 1)


BAD_COMPONENTS = [
    ([], ValueError),
    ([0.25, 0.25, 0.25, 0.25], ValueError),
    (numpy.zeros((4, 4)), ValueError),
    (numpy.zeros((2, 0)), ValueError),
    (numpy.array(1.0), ValueError),
    ([[1, 0], [1]], ValueError),
    (1.0, TypeError),
    (numpy.float64(1.0), TypeError),
    (None, TypeError),
    ("abc", TypeError),
    ({0.5, 0.25}, TypeError),
    ([True, 0, 0], TypeError),
    (numpy.array([True, False]), TypeError),
    ([numpy.bool_(True)], TypeError),
    ([1, "0"], TypeError),
    ([0.5, None], TypeError),
    ([1 + 0j], TypeError),
    (numpy.array([1 + 0j]), TypeError),
    (numpy.array([0.5, None]), TypeError),
    (numpy.array(["0.5"]), TypeError),
    # A value is quoted up to its 40th character.
    ([10 ** 400], ValueError, r"^a component value is beyond the range of a double: 10{39}\.\.\.$"),
    ([10 ** 5000], ValueError, r"double: <an int of 16610 bits>$"),
    (["0.5" * 20], TypeError, r"not str: '0\.50\.50\.50\.50\.50\.50\.50\.50\.50\.50\.50\.50\.5\.\.\.$"),
    (numpy.ma.masked_array([0.5, 0.5], mask=[False, True]), TypeError,
     r"^x is a masked array, .*: pass x\.filled\(value\) .*, or x\.data "),
]
if long_double_is_x87():  # beyond the doubles: refused, as ints and Fractions are
    BAD_COMPONENTS += [
        ([numpy.longdouble("1e4000")], ValueError,
         r"^a component value is beyond the range of a double: 1e\+4000$"),
        (numpy.array([[0.5], [numpy.longdouble("-1e4000")]]), ValueError,
         r"^a value of x is beyond the range of a double: -1e\+4000$"),
    ]


def case_id(value):
    try:
        return repr(value)
    except ValueError:  # refused for an int of more than 4300 digits, even in a list
        return "an int of too many digits"


def with_messages(rows):
    """Rows of (value, error) or (value, error, a pattern that the message holds)."""
    return [row if len(row) == 3 else (*row, None) for row in rows]


@pytest.mark.parametrize("x, error, message", with_messages(BAD_COMPONENTS), ids=case_id)
def test_bad_component_values(spy, x, error, message):
    with pytest.raises(error, match=message):
        ravodude.molar_mass(x)
    for function in (ravodude.heat_capacity, ravodude.enthalpy, ravodude.viscosity,
                     ravodude.loading):
        with pytest.raises(error, match=message):
            function(300.0, x)
    assert not spy.calls


BAD_TEMPERATURES = [
    ("300", TypeError),
    (b"300", TypeError),
    (None, TypeError),
    (300 + 0j, TypeError),
    (True, TypeError),
    (numpy.bool_(False), TypeError),
    (numpy.array([True]), TypeError),
    (numpy.array(["300"]), TypeError),
    ([300.0, "400"], TypeError),
    (numpy.array([300, None]), TypeError),
    (numpy.array(["2024-01-01"], dtype="datetime64[D]"), TypeError),
    (10 ** 400, ValueError, r"^t is beyond the range of a double: 10{39}\.\.\.$"),
    ([[300.0], [400.0, 500.0]], ValueError),
    (numpy.ma.masked_array([300.0, 400.0], mask=[False, True]), TypeError,
     r"^t is a masked array, .*: pass t\.filled\(value\) .*, or t\.data "),
    (numpy.ma.masked, TypeError, r"^t is a masked array"),
]
if long_double_is_x87():
    BAD_TEMPERATURES += [
        (numpy.longdouble("1e4000"), ValueError, r"^t is beyond the range of a double: 1e\+4000$"),
        (numpy.array([300, numpy.longdouble("-1e4000")]), ValueError,
         r"^a value of t is beyond the range of a double: -1e\+4000$"),
    ]


@pytest.mark.parametrize("t, error, message", with_messages(BAD_TEMPERATURES), ids=case_id)
def test_bad_temperatures(spy, t, error, message):
    for function in (ravodude.heat_capacity, ravodude.enthalpy, ravodude.viscosity,
                     ravodude.loading):
        with pytest.raises(error, match=message):
            function(t, MIX)
    assert not spy.calls


@pytest.mark.parametrize("t_shape, x_shape", [((5,), (4, 3)), ((2,), (3, 1)), ((2, 3), (3, 2, 3))])
def test_shapes_that_do_not_broadcast(spy, t_shape, x_shape):
    for function in (ravodude.heat_capacity, ravodude.enthalpy, ravodude.viscosity,
                     ravodude.loading):
        with pytest.raises(ValueError, match="do not broadcast"):
            function(numpy.full(t_shape, 300.0), numpy.full(x_shape, 0.5))
    assert not spy.calls


def test_a_module_that_does_not_complete_is_reported(monkeypatch):
    """A routine that returns without setting its completion flag to 1."""
    monkeypatch.setattr(ravodude._module, "_current",
                        SpyModule(ravodude._module.current(), drops=lambda number, first_value: True))
    with pytest.raises(RuntimeError, match=r"SU55IF_PUGHCAPMCV did not complete \(istat = 0\)"):
        ravodude.heat_capacity(300.0, MIX)
    with pytest.raises(RuntimeError, match="SU55IF_PUGISOC did not complete"):
        ravodude.loading(numpy.full(3, 300.0), MIX)


@pytest.mark.parametrize("workers", [1, 4])
def test_the_first_state_that_does_not_complete_is_reported_from_any_worker(monkeypatch,
                                                                             workers):
    """States in the second and the last of four parts do not complete: the
    error names the first, whichever thread meets its state first."""
    monkeypatch.setattr(ravodude._module, "_current",
                        SpyModule(ravodude._module.current(),
                                  drops=lambda number, first_value: first_value == 301.0))
    t = numpy.full(4 * 2 ** 14, 300.0)
    t[[60000, 30000]] = 301.0
    with pytest.raises(RuntimeError, match=r"^SU55IF_PUGVISC did not complete for the state at "
                                           r"flat index 30000 of 65536 \(istat = 0\)$"):
        ravodude.viscosity(t, MIX, workers=workers)


@pytest.mark.parametrize("dropped", [0, 2, 4])
def test_each_call_of_an_array_is_checked(monkeypatch, dropped):
    """One call of five does not complete: the first, one between, or the last."""
    real = ravodude._module.current()
    for function in (ravodude.molar_mass, ravodude.viscosity, ravodude.loading):
        monkeypatch.setattr(ravodude._module, "_current",
                            SpyModule(real, drops=lambda number, first_value: number == dropped))
        arguments = ([MIX] * 5,) if function is ravodude.molar_mass else (numpy.full(5, 300.0), MIX)
        with pytest.raises(RuntimeError, match=f"did not complete for the state at flat index "
                                               f"{dropped} of 5 \\(istat = 0\\)"):
            function(*arguments)


def test_an_error_in_a_worker_thread_reaches_the_caller(monkeypatch):
    """No result of states that a thread did not reach is returned."""
    class FailingLoop:
        def evaluate(self, *arguments):
            raise MemoryError("the loop failed")

    monkeypatch.setattr(ravodude._module, "_array_loop", FailingLoop())
    for workers in (1, 4):
        with pytest.raises(MemoryError, match="the loop failed"):
            ravodude.viscosity(numpy.full(4 * 2 ** 14, 300.0), MIX, workers=workers)
