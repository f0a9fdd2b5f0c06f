"""Checking the caller's states and calling a routine once for each."""

from __future__ import annotations

import ctypes
import functools
import math
import numbers
from collections.abc import Sequence
from typing import Any, Tuple, Union

try:
    import numpy
except ImportError:  # Single states need nothing but the standard library.
    numpy = None

from ._module import Routine, current

MAX_COMPONENTS = 3
DOUBLE_SIZE = ctypes.sizeof(ctypes.c_double)
FLAG_SIZE = ctypes.sizeof(ctypes.c_int64)
COMPLETED = bytes(ctypes.c_int64(1))  # a completion flag set to 1, as bytes
ACCEPTED_ARRAY_KINDS = "fiu"  # floating, signed and unsigned integers

SingleResult = Union[float, Tuple[float, ...]]
NumPyResult = Union["numpy.ndarray", "numpy.float64"]


def _is_real(value: Any) -> bool:
    if type(value) is float or type(value) is int:  # the common case, without ABC checks
        return True
    # bool is an int to Python, but True as a temperature or a component value
    # is a slip, not a number.
    return isinstance(value, numbers.Real) and not isinstance(value, bool)


def _is_array_like(value: Any) -> bool:
    if isinstance(value, (float, int, str, bytes)):
        return False
    if numpy is not None and hasattr(value, "__array__"):
        return not isinstance(value, numpy.generic)  # NumPy's scalars are numbers
    return isinstance(value, Sequence)


def _as_double(value: Any, what: str) -> float:
    if not _is_real(value):
        raise TypeError(f"{what} must be a real number, not {type(value).__name__}: {value!r}")
    try:
        return float(value)
    except OverflowError:
        raise ValueError(f"{what} is beyond the range of a double: {value!r}") from None


def _check_component_count(count: int) -> None:
    if not 1 <= count <= MAX_COMPONENTS:
        raise ValueError(
            f"x must hold 1 to {MAX_COMPONENTS} component values, not {count}")


class _Arguments:
    """The arguments that stay the same for every call with nc component values.

    The module only reads them, so one set serves every thread.
    """

    def __init__(self, nc: int, reads_temperature: bool) -> None:
        inputs = nc + reads_temperature
        self._counts = (ctypes.c_int64 * 3)(nc, 0, 0)
        # Positions the routine binds but never reads point at element 1 too.
        self._positions = (ctypes.c_int64 * 5)(1, 1, inputs - nc + 1, 1, 1)
        self._first_result = ctypes.c_int64(inputs + 1)
        self.counts_at = ctypes.addressof(self._counts)
        self.positions_at = ctypes.addressof(self._positions)
        self.first_result_at = ctypes.addressof(self._first_result)


@functools.lru_cache(maxsize=None)
def _arguments(nc: int, reads_temperature: bool) -> _Arguments:
    return _Arguments(nc, reads_temperature)


def _call_rows(routine: Routine, nc: int, base: int, rows: int, row_length: int) -> None:
    """Calls the routine once for each of `rows` consecutive rows of doubles at `base`.

    A row holds the routine's inputs (the temperature, if it reads one, then
    the nc component values) followed by its results. Each call gets the
    row's address as both its state and its results array, and a completion
    flag of its own, so that every call, not just the last, is checked.
    """
    function = current().function(routine)
    fixed = _arguments(nc, routine.reads_temperature)
    counts_at, positions_at = fixed.counts_at, fixed.positions_at
    first_result_at = fixed.first_result_at
    flags = (ctypes.c_int64 * rows)()
    flags_at = ctypes.addressof(flags)
    stride = row_length * DOUBLE_SIZE
    calls = zip(range(base, base + rows * stride, stride),
                range(flags_at, flags_at + rows * FLAG_SIZE, FLAG_SIZE))
    if routine.result_per_component:
        for row, istat_at in calls:
            function(row, counts_at, row, None, positions_at, first_result_at, istat_at,
                     None, None, None, None)
    else:
        for row, istat_at in calls:
            function(row, counts_at, row, None, positions_at, first_result_at, istat_at)
    if bytes(flags) != COMPLETED * rows:
        index, istat = next((i, v) for i, v in enumerate(flags) if v != 1)
        where = f" for the state at flat index {index} of {rows}" if rows > 1 else ""
        raise RuntimeError(f"{routine.export} did not complete{where} (istat = {istat})")


def _evaluate_single(routine: Routine, t: Any, x: Sequence) -> SingleResult:
    components = [_as_double(v, "a component value") for v in x]
    _check_component_count(len(components))
    inputs = [_as_double(t, "t")] + components if routine.reads_temperature else components
    result_count = len(components) if routine.result_per_component else 1
    row = (ctypes.c_double * (len(inputs) + result_count))(*inputs)
    _call_rows(routine, len(components), ctypes.addressof(row), 1, len(row))
    results = row[len(inputs):]
    return tuple(results) if routine.result_per_component else results[0]


def _checked_nested(value: Any, what: str) -> Any:
    """The nested sequence `value` with every number as a float, for NumPy."""
    if isinstance(value, Sequence) and not isinstance(value, (str, bytes)):
        return [_checked_nested(item, what) for item in value]
    if numpy is not None and isinstance(value, numpy.ndarray):
        return _as_double_array(value, what)
    return _as_double(value, what)


def _as_double_array(value: Any, what: str) -> "numpy.ndarray":
    if not hasattr(value, "__array__"):
        value = _checked_nested(value, f"a value of {what}")
    array = numpy.asarray(value)
    if array.dtype.kind == "b":
        raise TypeError(f"{what} must hold numbers, not bool")
    if array.dtype.kind not in ACCEPTED_ARRAY_KINDS:
        raise TypeError(f"{what} must hold real numbers, not {array.dtype}")
    return array.astype(numpy.float64, copy=False)


def _evaluate_array(routine: Routine, t: Any, x: Any) -> NumPyResult:
    if numpy is None:
        raise TypeError("arrays of states need NumPy; without it, pass a number t "
                        "and a flat sequence x")
    x_array = _as_double_array(x, "x")
    if x_array.ndim == 0:
        raise ValueError("x needs a last axis of component values")
    nc = x_array.shape[-1]
    _check_component_count(nc)
    state_shape = x_array.shape[:-1]
    if routine.reads_temperature:
        t_array = _as_double_array(t, "t")
        try:
            state_shape = numpy.broadcast_shapes(t_array.shape, state_shape)
        except ValueError:
            raise ValueError(
                f"t of shape {t_array.shape} and x of shape {x_array.shape} do not broadcast "
                f"(the last axis of x holds the component values)") from None

    inputs = nc + routine.reads_temperature
    result_count = nc if routine.result_per_component else 1
    rows = numpy.zeros(state_shape + (inputs + result_count,))
    if routine.reads_temperature:
        rows[..., 0] = t_array
    rows[..., inputs - nc:inputs] = x_array
    _call_rows(routine, nc, rows.ctypes.data, math.prod(state_shape), rows.shape[-1])
    results = rows[..., inputs:] if routine.result_per_component else rows[..., inputs]
    return results.copy()[()]  # [()] makes a 0-d result a numpy.float64 scalar


def _is_numpy(value: Any) -> bool:
    return numpy is not None and isinstance(value, (numpy.ndarray, numpy.generic))


def evaluate(routine: Routine, t: Any, x: Any) -> Union[SingleResult, NumPyResult]:
    """The routine's result(s) for temperature t (ignored by the molar mass) and x.

    A number t with a flat sequence x is one state and gives Python floats.
    Anything else, and any NumPy array or scalar as t or x, goes through
    NumPy and gives NumPy's types. Every check is made before the module is
    called.
    """
    if not _is_array_like(x):
        raise TypeError(f"x must be a sequence of component values, not {type(x).__name__}")
    single = (isinstance(x, Sequence) and not any(_is_array_like(v) for v in x)
              and not (routine.reads_temperature and (_is_array_like(t) or _is_numpy(t))))
    if single:
        return _evaluate_single(routine, t, x)
    return _evaluate_array(routine, t, x)
