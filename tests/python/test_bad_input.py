"""Bad input gets its exception before the module is called."""

import ctypes
from collections import Counter

import numpy
import pytest

import ravodude
from support import MIX


class SpyModule:
    """Stands in for the loaded module: counts the calls of each routine and
    passes them on to the real module, but for those that `drops` picks by
    their number (from 0, per routine), which return without completing.
    The array loop calls it too, through a C function pointer."""

    def __init__(self, real, drops=lambda number: False):
        self.path = real.path
        self.calls = Counter()
        self._real = real
        self._drops = drops
        self._pointers = {}

    def function(self, routine):
        real_function = self._real.function(routine)

        def spy(*arguments):
            number = self.calls[routine.export]
            self.calls[routine.export] += 1
            if not self._drops(number):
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
    ([10 ** 400], ValueError),
]


@pytest.mark.parametrize("x, error", BAD_COMPONENTS, ids=repr)
def test_bad_component_values(spy, x, error):
    with pytest.raises(error):
        ravodude.molar_mass(x)
    for function in (ravodude.heat_capacity, ravodude.enthalpy, ravodude.viscosity,
                     ravodude.loading):
        with pytest.raises(error):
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
    (10 ** 400, ValueError),
    ([[300.0], [400.0, 500.0]], ValueError),
]


@pytest.mark.parametrize("t, error", BAD_TEMPERATURES, ids=repr)
def test_bad_temperatures(spy, t, error):
    for function in (ravodude.heat_capacity, ravodude.enthalpy, ravodude.viscosity,
                     ravodude.loading):
        with pytest.raises(error):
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
                        SpyModule(ravodude._module.current(), drops=lambda number: True))
    with pytest.raises(RuntimeError, match=r"SU55IF_PUGHCAPMCV did not complete \(istat = 0\)"):
        ravodude.heat_capacity(300.0, MIX)
    with pytest.raises(RuntimeError, match="SU55IF_PUGISOC did not complete"):
        ravodude.loading(numpy.full(3, 300.0), MIX)


@pytest.mark.parametrize("dropped", [0, 2, 4])
def test_each_call_of_an_array_is_checked(monkeypatch, dropped):
    """One call of five does not complete: the first, one between, or the last."""
    real = ravodude._module.current()
    for function in (ravodude.molar_mass, ravodude.viscosity, ravodude.loading):
        monkeypatch.setattr(ravodude._module, "_current",
                            SpyModule(real, drops=lambda number: number == dropped))
        arguments = ([MIX] * 5,) if function is ravodude.molar_mass else (numpy.full(5, 300.0), MIX)
        with pytest.raises(RuntimeError, match=f"did not complete for the state at flat index "
                                               f"{dropped} of 5 \\(istat = 0\\)"):
            function(*arguments)
