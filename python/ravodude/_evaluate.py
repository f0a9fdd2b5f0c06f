"""Checking the caller's states and calling a routine once for each.

One state is one call from here through ctypes. An array of states is one
call of the package's array loop per chunk of states, which calls the
routine once per state in C, with the interpreter lock released, from as
many threads as the caller's ``workers`` allow.
"""

from __future__ import annotations

import ctypes
import functools
import math
import numbers
import os
import threading
from collections.abc import Sequence
from typing import Any, List, Optional, Tuple, Union

try:
    import numpy
except ImportError:  # Single states need nothing but the standard library.
    numpy = None

from ._module import LOADING, Routine, array_loop, current

MAX_COMPONENTS = 3
DOUBLE_SIZE = ctypes.sizeof(ctypes.c_double)
FLAG_SIZE = ctypes.sizeof(ctypes.c_int64)
COMPLETED = bytes(ctypes.c_int64(1))  # a completion flag set to 1, as bytes
ACCEPTED_ARRAY_KINDS = "fiu"  # floating, signed and unsigned integers

# The array loop's codes of the element types it reads where they lie, in the
# machine's byte order; other arrays are converted to float64 once.
LOOP_TYPES = {("f", 8): 0, ("f", 4): 1, ("i", 1): 2, ("i", 2): 3, ("i", 4): 4, ("i", 8): 5,
              ("u", 1): 6, ("u", 2): 7, ("u", 4): 8, ("u", 8): 9}
# The loop's kinds of routine.
KIND_COMPOSITION, KIND_TEMPERATURE, KIND_PER_COMPONENT = 0, 1, 2
# States per call of the loop: small enough that an interrupt is seen soon
# after it is pressed, large enough that the call costs nothing per state.
CHUNK = 1 << 16
# Below this many states per thread, starting a thread costs more than it saves.
MIN_STATES_PER_WORKER = 1 << 14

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


def _refuse_nonpositive(index: Any, t: float) -> None:
    where = "t" if index is None else f"t[{index}]"
    raise ValueError(
        f"{where} = {t!r} is not above zero: for such a temperature the module writes a "
        f"diagnostic record per component to the process's standard output; pass "
        f"write_records=True to call it anyway")


def _evaluate_single(routine: Routine, t: Any, x: Sequence, write_records: bool) -> SingleResult:
    components = [_as_double(v, "a component value") for v in x]
    _check_component_count(len(components))
    if routine.reads_temperature:
        t = _as_double(t, "t")
        if routine is LOADING and not write_records and t <= 0.0:
            _refuse_nonpositive(None, t)
    inputs = [t] + components if routine.reads_temperature else components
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


def _as_input_array(value: Any, what: str) -> "numpy.ndarray":
    """An array of real numbers: as it is when the array loop reads its type, else float64."""
    if not hasattr(value, "__array__"):
        value = _checked_nested(value, f"a value of {what}")
    array = numpy.asarray(value)
    if array.dtype.kind == "b":
        raise TypeError(f"{what} must hold numbers, not bool")
    if array.dtype.kind not in ACCEPTED_ARRAY_KINDS:
        raise TypeError(f"{what} must hold real numbers, not {array.dtype}")
    if _loop_type(array) is None:
        array = array.astype(numpy.float64)
    return array


def _as_double_array(value: Any, what: str) -> "numpy.ndarray":
    return _as_input_array(value, what).astype(numpy.float64, copy=False)


def _loop_type(array: "numpy.ndarray") -> Optional[int]:
    if not array.dtype.isnative:
        return None
    return LOOP_TYPES.get((array.dtype.kind, array.dtype.itemsize))


def worker_count(workers: Any) -> int:
    """Threads for `workers` in SciPy's sense: a positive count, or -1 for every CPU,
    -2 for all but one and so on."""
    if isinstance(workers, bool) or not isinstance(workers, numbers.Integral):
        raise TypeError(f"workers must be an integer, not {type(workers).__name__}")
    workers = int(workers)
    if workers < 0:
        workers += (os.cpu_count() or 1) + 1
        if workers < 1:
            raise ValueError("workers: fewer CPUs than that to leave out")
    if workers == 0:
        raise ValueError("workers must not be 0: a positive count, or -1 for every CPU")
    return workers


def _int64s(values: Sequence[int]) -> "ctypes.Array[ctypes.c_int64]":
    return (ctypes.c_int64 * max(len(values), 1))(*values)


def _in_parts(run: Any, count: int, workers: int) -> List[int]:
    """Runs run(begin, end) over [0, count) in chunks, from up to `workers` threads,
    each over one contiguous part; returns what the calls returned, in order."""
    parts = max(1, min(workers, count // MIN_STATES_PER_WORKER))
    bounds = [count * k // parts for k in range(parts + 1)]
    found: List[int] = [-1] * parts

    def part(k: int) -> None:
        for begin in range(bounds[k], bounds[k + 1], CHUNK):
            found[k] = run(begin, min(begin + CHUNK, bounds[k + 1]))
            if found[k] != -1:
                return

    if parts == 1:
        part(0)
        return found
    errors: List[BaseException] = []

    def part_reporting(k: int) -> None:
        try:
            part(k)
        except BaseException as error:  # raised in the caller's thread below
            errors.append(error)

    threads = [threading.Thread(target=part_reporting, args=(k,)) for k in range(parts)]
    for thread in threads:
        thread.start()
    for thread in threads:
        thread.join()
    if errors:
        raise errors[0]
    return found


def _layout(array: "numpy.ndarray", ndim: int) -> Tuple[int, "ctypes.Array[ctypes.c_int64]"]:
    """The array's data address and byte strides, with a first axis of one added
    for an array of no state axes."""
    strides = list(array.strides)
    if ndim == 0:
        strides.insert(0, 0)
    return array.ctypes.data, _int64s(strides)


def _first_found(found: List[int], what: str) -> int:
    """The first index the parts found, -1 for none."""
    if -2 in found:
        raise RuntimeError(f"the array loop refused the layout of the {what}")
    return next((i for i in found if i != -1), -1)


def _check_temperatures(t: "numpy.ndarray", workers: int) -> None:
    """Raises the ValueError of the loading for the first temperature not above zero."""
    loop = array_loop()
    shape = t.shape or (1,)
    shape_at = _int64s(shape)
    data, strides = _layout(t, t.ndim)
    t_type = _loop_type(t)
    found = _in_parts(lambda begin, end: loop.first_not_above_zero(
        len(shape), shape_at, data, t_type, strides, begin, end), math.prod(shape), workers)
    first = _first_found(found, "temperatures")
    if first >= 0:
        index = numpy.unravel_index(first, shape)
        where = ", ".join(str(i) for i in index) if t.ndim else None
        _refuse_nonpositive(where, float(t[tuple(index)] if t.ndim else t[()]))


def _evaluate_array(routine: Routine, t: Any, x: Any, workers: int,
                    write_records: bool) -> NumPyResult:
    if numpy is None:
        raise TypeError("arrays of states need NumPy; without it, pass a number t "
                        "and a flat sequence x")
    x_array = _as_input_array(x, "x")
    if x_array.ndim == 0:
        raise ValueError("x needs a last axis of component values")
    nc = x_array.shape[-1]
    _check_component_count(nc)
    state_shape = x_array.shape[:-1]
    t_array = None
    if routine.reads_temperature:
        t_array = _as_input_array(t, "t")
        try:
            state_shape = numpy.broadcast_shapes(t_array.shape, state_shape)
        except ValueError:
            raise ValueError(
                f"t of shape {t_array.shape} and x of shape {x_array.shape} do not broadcast "
                f"(the last axis of x holds the component values)") from None
        if routine is LOADING and not write_records:
            _check_temperatures(t_array, workers)

    loop = array_loop()
    function = current().address(routine)
    result_axis = (nc,) if routine.result_per_component else ()
    out = numpy.empty(state_shape + result_axis)
    count = math.prod(state_shape)
    if count:
        # Broadcast views: a repeated value has a stride of zero, nothing is copied.
        ndim = len(state_shape)
        shape_at = _int64s(state_shape or (1,))
        x_data, x_strides = _layout(numpy.broadcast_to(x_array, state_shape + (nc,)), ndim)
        if t_array is not None:
            kind = KIND_PER_COMPONENT if routine.result_per_component else KIND_TEMPERATURE
            t_data, t_strides = _layout(numpy.broadcast_to(t_array, state_shape), ndim)
            t_type = _loop_type(t_array)
        else:
            kind, t_data, t_strides, t_type = KIND_COMPOSITION, None, None, 0
        x_type = _loop_type(x_array)
        out_data = out.ctypes.data
        istats = {}  # the istat of each state whose call did not complete

        def run(begin: int, end: int) -> int:
            istat = ctypes.c_int64(1)
            found = loop.evaluate(function, kind, nc, max(ndim, 1), shape_at, t_data, t_type,
                                  t_strides, x_data, x_type, x_strides, out_data, begin, end,
                                  ctypes.byref(istat))
            istats[found] = istat.value
            return found

        first = _first_found(_in_parts(run, count, workers), "states")
        if first >= 0:
            raise RuntimeError(f"{routine.export} did not complete for the state at flat index "
                               f"{first} of {count} (istat = {istats[first]})")
    return out[()]  # [()] makes a 0-d result a numpy.float64 scalar


def _is_numpy(value: Any) -> bool:
    return numpy is not None and isinstance(value, (numpy.ndarray, numpy.generic))


def evaluate(routine: Routine, t: Any, x: Any, workers: Any = 1,
             write_records: bool = False) -> Union[SingleResult, NumPyResult]:
    """The routine's result(s) for temperature t (ignored by the molar mass) and x.

    A number t with a flat sequence x is one state and gives Python floats.
    Anything else, and any NumPy array or scalar as t or x, goes through
    NumPy and gives NumPy's types, over `workers` threads. Without
    `write_records`, the loading refuses temperatures at or below zero. Every
    check is made before the module is called.
    """
    workers = worker_count(workers)
    if not _is_array_like(x):
        raise TypeError(f"x must be a sequence of component values, not {type(x).__name__}")
    single = (isinstance(x, Sequence) and not any(_is_array_like(v) for v in x)
              and not (routine.reads_temperature and (_is_array_like(t) or _is_numpy(t))))
    if single:
        return _evaluate_single(routine, t, x, write_records)
    return _evaluate_array(routine, t, x, workers, write_records)
