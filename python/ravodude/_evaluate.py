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
import operator
import os
import struct
import threading
import warnings
from collections.abc import Sequence
from typing import Any, List, Optional, Tuple, Union

try:
    import numpy
except ImportError:  # Single states need nothing but the standard library.
    numpy = None

from . import _module
from ._module import (ENTHALPY, HEAT_CAPACITY, LOADING, MOLAR_MASS, ROUTINES, VISCOSITY, Module, Routine,
                      array_loop, current)

MAX_COMPONENTS = 3
DOUBLE_SIZE = ctypes.sizeof(ctypes.c_double)
FLAG_SIZE = ctypes.sizeof(ctypes.c_int64)
COMPLETED = bytes(ctypes.c_int64(1))  # a completion flag set to 1, as bytes
ACCEPTED_ARRAY_KINDS = "fiu"  # floating, signed and unsigned integers

# The array loop's codes of the element types it reads where they lie, in the
# machine's byte order, and converts on their bits; arrays of the other byte
# order are byte-swapped first, which is a copy, not a conversion.
LOOP_TYPES = {("f", 8): 0, ("f", 4): 1, ("i", 1): 2, ("i", 2): 3, ("i", 4): 4, ("i", 8): 5,
              ("u", 1): 6, ("u", 2): 7, ("u", 4): 8, ("u", 8): 9, ("f", 2): 10}
LOOP_X87 = 11  # a long double in the x87 extended format
# The bytes of the x87 extended 1.0: significand 2^63, biased exponent 16383.
X87_ONE = bytes(7) + b"\x80\xff\x3f"
# The loop's kinds of routine; the KIND_ENGINE_* have the engine compute a property
# of the module the package ships.
KIND_COMPOSITION, KIND_TEMPERATURE, KIND_PER_COMPONENT = 0, 1, 2
KIND_ENGINE_VISCOSITY, KIND_ENGINE_LOADING = 3, 4
KIND_ENGINE_MOLAR_MASS, KIND_ENGINE_HEAT_CAPACITY, KIND_ENGINE_ENTHALPY = 5, 6, 7
# The routines the engine computes, and their kinds.
ENGINE_KINDS = {VISCOSITY: KIND_ENGINE_VISCOSITY, LOADING: KIND_ENGINE_LOADING, MOLAR_MASS: KIND_ENGINE_MOLAR_MASS,
                HEAT_CAPACITY: KIND_ENGINE_HEAT_CAPACITY, ENTHALPY: KIND_ENGINE_ENTHALPY}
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


SIGN = 1 << 63
INFINITY_BITS = 0x7FF << 52
FRACTION = (1 << 52) - 1


def _bits(value: float) -> int:
    return struct.unpack("<Q", struct.pack("<d", value))[0]


def _from_bits(bits: int) -> float:
    return struct.unpack("<d", struct.pack("<Q", bits))[0]


def below_zero(value: float) -> bool:
    """Below zero, as value < 0 is (-0.0 and NaN not), tested on the bits for
    the same reasons as not_above_zero."""
    return SIGN < _bits(value) <= SIGN | INFINITY_BITS


def not_above_zero(value: float) -> bool:
    """At or below zero, NaN not, tested on the bits: a comparison would take a
    subnormal for zero under denormals-are-zero, and trap on NaN when the
    invalid exception is unmasked."""
    bits = _bits(value)
    magnitude = bits & ~SIGN
    return magnitude == 0 or (bits >= SIGN and magnitude <= INFINITY_BITS)


def _nearest_ratio(numerator: int, denominator: int) -> float:
    """The double nearest numerator / denominator (denominator > 0), ties to even.

    Integer arithmetic alone: a division of doubles, as int / int makes for
    small operands, would round in the thread's rounding mode and flush a
    subnormal quotient under flush-to-zero. OverflowError beyond the doubles.
    """
    sign = SIGN if numerator < 0 else 0
    n, d = abs(numerator), denominator
    if n == 0:
        return _from_bits(sign)
    top = n.bit_length() - d.bit_length()  # the quotient's leading bit: 2^top or 2^(top - 1)
    if (n << max(-top, 0)) < (d << max(top, 0)):
        top -= 1
    lsb = max(top - 52, -1074)  # the weight of the result's last bit
    q, rest = divmod(n << max(-lsb, 0), d << max(lsb, 0))
    if 2 * rest > d << max(lsb, 0) or (2 * rest == d << max(lsb, 0) and q & 1):
        q += 1
    if q >> 53:  # rounded up to the next power of two
        q >>= 1
        lsb += 1
    if q >> 52 == 0:
        return _from_bits(sign | q)  # subnormal
    biased = lsb + 52 + 1023
    if biased >= 0x7FF:
        raise OverflowError("beyond the range of a double")
    return _from_bits(sign | biased << 52 | q & FRACTION)


QUOTED = 40  # characters of a value that an error quotes at most


def _quoted(value: Any) -> str:
    """The value as an error quotes it: its repr, cut after QUOTED characters."""
    try:
        text = repr(value)
    except ValueError:  # an int of more digits than Python converts to text
        if not isinstance(value, int):
            raise
        return f"<an int of {value.bit_length()} bits>"
    return text if len(text) <= QUOTED else text[:QUOTED] + "..."


def _beyond_doubles(what: str, value: Any) -> ValueError:
    return ValueError(f"{what} is beyond the range of a double: {_quoted(value)}")


def _as_double(value: Any, what: str) -> float:
    """The double nearest to a real number, the same in any floating-point environment."""
    if not _is_real(value):
        raise TypeError(f"{what} must be a real number, not {type(value).__name__}: "
                        f"{_quoted(value)}")
    try:
        if isinstance(value, float):  # numpy.float64 too: its bits as they are
            return float(value)
        if isinstance(value, numbers.Integral):
            # Python rounds a large int to a double with integer arithmetic;
            # NumPy's integer scalars would convert in the thread's rounding mode.
            return float(int(value))
        if numpy is not None and isinstance(value, numpy.floating):
            return float(_exact_float64(_as_input_array(numpy.asarray(value), what))[()])
        if isinstance(value, numbers.Rational):
            return _nearest_ratio(int(value.numerator), int(value.denominator))
        return float(value)  # any other real number converts itself
    except OverflowError:
        raise _beyond_doubles(what, value) from None


def _component_axis(axis: Any, ndim: int) -> int:
    """`axis` of an x of `ndim` axes, counted from the first."""
    if isinstance(axis, bool):
        raise TypeError("axis must be an integer, not bool")
    try:
        axis = operator.index(axis)
    except TypeError:
        raise TypeError(f"axis must be an integer, not {type(axis).__name__}") from None
    if not -ndim <= axis < ndim:
        raise ValueError(f"axis={axis} is beyond the {ndim} axes of x")
    return axis % ndim


def _check_component_count(count: int, shape: Optional[Tuple[int, ...]] = None,
                           axis: int = -1) -> None:
    if 1 <= count <= MAX_COMPONENTS:
        return
    if shape is None:
        raise ValueError(f"x must hold 1 to {MAX_COMPONENTS} component values, not {count}")
    message = (f"x must hold 1 to {MAX_COMPONENTS} component values along axis {axis}, "
               f"not {count}")
    if axis == len(shape) - 1:
        others = [a for a, n in enumerate(shape[:-1]) if 1 <= n <= MAX_COMPONENTS]
        if others:
            transposed = " (or x.T)" if len(shape) == 2 else ""
            message += (f"; x has shape {shape}: if axis {others[-1]} holds the component "
                        f"values, pass axis={others[-1]}{transposed}")
    raise ValueError(message)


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


# A temperature at or below zero, or a component value below zero, where t or x
# holds it ("t", "x[2]", "t[i, j]"), and its value.
Cold = Optional[Tuple[str, float]]
Negative = Optional[Tuple[str, float]]


def _refuse_nonpositive(cold: Tuple[str, float]) -> None:
    where, t = cold
    raise ValueError(
        f"{where} = {t!r} is not above zero: for such a temperature the module writes a "
        f"diagnostic record per component to the process's standard output; pass "
        f"write_records=True to call it anyway")


def _evaluate_single(routine: Routine, t: Any, x: Sequence, write_records: bool,
                     axis: Any) -> Tuple[SingleResult, Cold, Negative]:
    _component_axis(axis, 1)
    components = [_as_double(v, "a component value") for v in x]
    _check_component_count(len(components))
    cold = None
    if routine.reads_temperature:
        t = _as_double(t, "t")
        cold = ("t", t) if not_above_zero(t) else None
        if routine is LOADING and not write_records and cold:
            _refuse_nonpositive(cold)
    inputs = [t] + components if routine.reads_temperature else components
    result_count = len(components) if routine.result_per_component else 1
    row = (ctypes.c_double * (len(inputs) + result_count))(*inputs)
    _call_rows(routine, len(components), ctypes.addressof(row), 1, len(row))
    results = row[len(inputs):]
    negative = next(((f"x[{i}]", v) for i, v in enumerate(components) if below_zero(v)), None)
    return (tuple(results) if routine.result_per_component else results[0]), cold, negative


def _checked_nested(value: Any, what: str) -> Any:
    """The nested sequence `value` with every number as a float, for NumPy."""
    if isinstance(value, Sequence) and not isinstance(value, (str, bytes)):
        return [_checked_nested(item, what) for item in value]
    if numpy is not None and isinstance(value, numpy.ndarray):
        return _exact_float64(_as_input_array(value, what))
    return _as_double(value, what)


def _as_input_array(value: Any, what: str) -> "numpy.ndarray":
    """An array of real numbers of a type the array loop reads, in the machine's byte order."""
    if isinstance(value, numpy.ma.MaskedArray):
        raise TypeError(f"{what} is a masked array, whose mask the module cannot take: pass "
                        f"{what}.filled(value) to give the masked elements a value, or "
                        f"{what}.data for the values under the mask")
    if not hasattr(value, "__array__"):
        value = _checked_nested(value, f"a value of {what}")
    array = numpy.asarray(value)
    if array.dtype.kind == "b":
        raise TypeError(f"{what} must hold numbers, not bool")
    if array.dtype.kind not in ACCEPTED_ARRAY_KINDS:
        raise TypeError(f"{what} must hold real numbers, not {array.dtype}")
    if not array.dtype.isnative:
        array = array.astype(array.dtype.newbyteorder("="))  # a byte swap: no rounding
    if _loop_type(array, what) == LOOP_X87:
        _check_long_doubles(array, what)
    return array


def _check_long_doubles(array: "numpy.ndarray", what: str) -> None:
    """The ValueError of ints and Fractions beyond the doubles for the first finite
    x87 long double whose nearest double is infinite. Told on the bits: the
    x87 exponent field, in bytes 8 and 9 of each element, is all ones for an
    infinity or NaN alone."""
    exponents = (numpy.ascontiguousarray(array).view(numpy.uint16)
                 .reshape(array.shape + (-1,))[..., 4] & 0x7FFF)
    beyond = numpy.isinf(_exact_float64(array)) & (exponents != 0x7FFF)
    if beyond.any():
        value = array.reshape(-1)[numpy.flatnonzero(beyond)[0]]
        raise _beyond_doubles(what if array.ndim == 0 else f"a value of {what}", value)


@functools.lru_cache(maxsize=None)
def _long_double_is_x87() -> bool:
    # From the bytes of 1.0, widened exactly: no arithmetic that the thread's
    # environment could change.
    return numpy.longdouble(1.0).tobytes()[:10] == X87_ONE


def _loop_type(array: "numpy.ndarray", what: str = "an array") -> int:
    """The array loop's code of the array's element type; TypeError for a long
    double of a format the loop does not read."""
    kind, size = array.dtype.kind, array.dtype.itemsize
    if kind == "f" and size > 8:
        if array.dtype == numpy.longdouble and _long_double_is_x87():
            return LOOP_X87
        raise TypeError(f"{what}: this platform's {array.dtype} is not read here, as no double "
                        f"nearest to each value could be promised; convert it to float64 first")
    return LOOP_TYPES[(kind, size)]


def _exact_float64(array: "numpy.ndarray") -> "numpy.ndarray":
    """A native array of a type the loop reads as float64: each element the double
    that the array loop passes to the module for it."""
    if array.dtype == numpy.float64:
        return array
    result = numpy.empty(array.shape)
    if array.size:
        shape = array.shape or (1,)
        data, strides = _layout(array, array.ndim)
        if array_loop().to_double(len(shape), _int64s(shape), data, _loop_type(array), strides,
                                  result.ctypes.data, 0, array.size) != -1:
            raise RuntimeError("the array loop refused the layout of an array")
    return result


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


def _index_in(first: int, shape: Tuple[int, ...], source_shape: Tuple[int, ...]) -> Tuple[int, ...]:
    """The index in an array of `source_shape`, which broadcasts to the states'
    `shape`, of the element that the state at flat index `first` reads."""
    state_index = numpy.unravel_index(first, shape) if shape else ()
    return tuple(i if n != 1 else 0
                 for i, n in zip(state_index[len(shape) - len(source_shape):], source_shape))


def _named(name: str, index: Tuple[int, ...]) -> str:
    return f"{name}[{', '.join(str(i) for i in index)}]" if index else name


def _cold_at(t: "numpy.ndarray", first: int, shape: Tuple[int, ...]) -> Tuple[str, float]:
    """Where t holds the temperature of the state at flat index `first` of the
    states' shape, which t broadcasts to, and its value as the module gets it."""
    index = _index_in(first, shape, t.shape)
    return _named("t", index), float(_exact_float64(numpy.asarray(t[index]))[()])


def _negative_at(x: "numpy.ndarray", axis: int, first: int,
                 shape: Tuple[int, ...]) -> Tuple[str, float]:
    """Where x, its components along its last axis, moved there from `axis`,
    holds the first component value below zero of the state at flat index
    `first`, as the caller's x is indexed, and the value as the module gets it."""
    index = _index_in(first, shape, x.shape[:-1])
    values = _exact_float64(numpy.asarray(x[index]))
    component = next(c for c, v in enumerate(values.tolist()) if below_zero(v))
    return _named("x", index[:axis] + (component,) + index[axis:]), float(values[component])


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
        _refuse_nonpositive(_cold_at(t, first, t.shape))


def _overlaps_itself(array: "numpy.ndarray") -> bool:
    """Whether elements of the array may share memory (as a stride of zero makes
    them): axes in order of stride must each step past all the axes before."""
    reach = array.itemsize
    for stride, length in sorted((abs(s), n) for s, n in zip(array.strides, array.shape) if n > 1):
        if stride < reach:
            return True
        reach += stride * (length - 1)
    return False


def _checked_out(out: Any, state_shape: Tuple[int, ...],
                 result_axis: Tuple[int, ...]) -> Tuple[int, ...]:
    """The states' shape that `out` holds, into which the inputs must broadcast."""
    if not isinstance(out, numpy.ndarray):
        raise TypeError(f"out must be a NumPy array of float64, not {type(out).__name__}")
    if out.dtype != numpy.float64 or not out.dtype.isnative:
        raise TypeError(f"out must be an array of float64 in the machine's byte order, "
                        f"not of {out.dtype.str}")
    if not out.flags.writeable:
        raise ValueError("out is read-only")
    out_states = out.shape[:out.ndim - len(result_axis)]
    try:
        fits = (out.ndim >= len(result_axis) and out.shape[len(out_states):] == result_axis
                and numpy.broadcast_shapes(state_shape, out_states) == out_states)
    except ValueError:
        fits = False
    if not fits:
        per_component = ", then one value per component" if result_axis else ""
        raise ValueError(f"out has shape {out.shape}, not that of the states{per_component}: "
                         f"{state_shape + result_axis}")
    if _overlaps_itself(out):
        raise ValueError("out has elements that share memory, as a stride of zero makes them: "
                         "each result needs a place of its own")
    return out_states


def _evaluate_array(routine: Routine, t: Any, x: Any, workers: int, write_records: bool,
                    out: Any, axis: Any) -> Tuple[NumPyResult, Cold, Negative]:
    if numpy is None:
        raise TypeError("arrays of states need NumPy; without it, pass a number t "
                        "and a flat sequence x")
    x_array = _as_input_array(x, "x")
    if x_array.ndim == 0:
        raise ValueError("x needs an axis of component values")
    axis = _component_axis(axis, x_array.ndim)
    nc = x_array.shape[axis]
    _check_component_count(nc, x_array.shape, axis)
    x_array = numpy.moveaxis(x_array, axis, -1)  # a view
    state_shape = x_array.shape[:-1]
    t_array = None
    if routine.reads_temperature:
        t_array = _as_input_array(t, "t")
        try:
            state_shape = numpy.broadcast_shapes(t_array.shape, state_shape)
        except ValueError:
            raise ValueError(
                f"t of shape {t_array.shape} and x of shape {x_array.shape} do not broadcast "
                f"(axis {axis} of x holds the component values)") from None
        if routine is LOADING and not write_records:
            _check_temperatures(t_array, workers)

    result_axis = (nc,) if routine.result_per_component else ()
    if out is None:
        result = numpy.empty(state_shape + result_axis)
    else:
        state_shape = _checked_out(out, state_shape, result_axis)
        result = out
        # As NumPy does: inputs that share memory with out are read as they were
        # before the call, from a copy of them.
        if t_array is not None and numpy.may_share_memory(out, t_array):
            t_array = t_array.copy()
        if numpy.may_share_memory(out, x_array):
            x_array = x_array.copy()

    cold = negative = None
    count = math.prod(state_shape)
    if count:
        loop = array_loop()
        module = current()
        function = module.address(routine)
        # Broadcast views: a repeated value has a stride of zero, nothing is copied.
        ndim = len(state_shape)
        shape_at = _int64s(state_shape or (1,))
        x_data, x_strides = _layout(numpy.broadcast_to(x_array, state_shape + (nc,)), ndim)
        out_data, out_strides = _layout(result, ndim)
        watch_cold = routine.reads_temperature and routine is not LOADING
        if t_array is not None:
            kind = KIND_PER_COMPONENT if routine.result_per_component else KIND_TEMPERATURE
            t_data, t_strides = _layout(numpy.broadcast_to(t_array, state_shape), ndim)
            t_type = _loop_type(t_array)
        else:
            kind, t_data, t_strides, t_type = KIND_COMPOSITION, None, None, 0
        if module.shipped and routine in ENGINE_KINDS:
            kind = ENGINE_KINDS[routine]
        x_type = _loop_type(x_array)
        istats = {}  # the istat of each state whose call did not complete
        colds = {}  # per range of states called, the first temperature not above zero
        negatives = {}  # and the first state with a component value below zero

        def run(begin: int, end: int) -> int:
            istat = ctypes.c_int64(1)
            first_cold = ctypes.c_int64(-1)
            first_negative = ctypes.c_int64(-1)
            found = loop.evaluate(function, kind, nc, max(ndim, 1), shape_at, t_data, t_type,
                                  t_strides, x_data, x_type, x_strides, out_data, out_strides,
                                  begin, end, ctypes.byref(istat),
                                  ctypes.byref(first_cold) if watch_cold else None,
                                  ctypes.byref(first_negative))
            istats[found] = istat.value
            colds[begin] = first_cold.value
            negatives[begin] = first_negative.value
            return found

        first = _first_found(_in_parts(run, count, workers), "states")
        if first >= 0:
            raise RuntimeError(f"{routine.export} did not complete for the state at flat index "
                               f"{first} of {count} (istat = {istats[first]})")
        first_cold = min((i for i in colds.values() if i >= 0), default=-1)
        if first_cold >= 0:
            cold = _cold_at(t_array, first_cold, state_shape)
        first_negative = min((i for i in negatives.values() if i >= 0), default=-1)
        if first_negative >= 0:
            negative = _negative_at(x_array, axis, first_negative, state_shape)
    if out is not None:
        return out, cold, negative
    return result[()], cold, negative  # [()] makes a 0-d result a numpy.float64 scalar


# The single-state path: a number t and a list or tuple of one to three numbers
# x, the common case inside a solver's loop, called with as little Python
# around the module as keeps every check and every bit of the general path.

FALLBACK = object()  # what the single-state path returns for a call it leaves to evaluate()
# A float, numpy.float64 among them, is a double already: ctypes passes it as
# it is. Any other type but int and the NumPy scalars below takes the general
# path's conversions.
FLOAT64 = numpy.float64 if numpy is not None else float
NDARRAY = numpy.ndarray if numpy is not None else None
FLOAT64_DTYPE = numpy.dtype(numpy.float64) if numpy is not None else None
# NumPy's integer scalars, converted as Python's ints are, with integers alone.
# Each C type is a class of its own (numpy.int64 is one of them).
NUMPY_INTEGERS = (frozenset((numpy.byte, numpy.short, numpy.intc, numpy.int_, numpy.longlong,
                             numpy.ubyte, numpy.ushort, numpy.uintc, numpy.uint, numpy.ulonglong))
                  if numpy is not None else frozenset())
# NumPy's narrow floats: (the unpacking of a scalar's bits, its exponent field).
# A normal value widens to a double exactly, raising nothing, in any
# environment; a subnormal one would be flushed under denormals-are-zero and a
# signalling NaN would trap, so zeros, subnormals, infinities and NaN, told by
# the exponent field alone, take the general path's conversion on the bits.
NARROW_FLOATS = ({numpy.float32: (struct.Struct("=I").unpack, 0x7F800000),
                  numpy.float16: (struct.Struct("=H").unpack, 0x7C00)} if numpy is not None else {})


def _exact_number(value: Any) -> Optional[float]:
    """A number as the double the general path makes of it, or None when the
    general path must convert it, refuse it or say why not."""
    kind = type(value)
    if kind is float or kind is FLOAT64:
        return value
    narrow = NARROW_FLOATS.get(kind)
    if narrow is not None:
        unpack, exponent = narrow
        return float(value) if 0 != unpack(value)[0] & exponent != exponent else None
    if kind is int or kind in NUMPY_INTEGERS:  # not bool, whose True is a slip
        try:
            return float(int(value))  # Python's own rounding, with integers: in no environment
        except OverflowError:
            return None
    return None


def _exact_numbers(x: Sequence) -> Optional[List[float]]:
    values = [_exact_number(value) for value in x]
    return None if None in values else values


def single_state(routine: Routine) -> Any:
    """The routine's single-state path: a function of (t, x), t ignored by the
    molar mass, that returns what evaluate(routine, t, x) returns, or FALLBACK
    when evaluate() must take the call: another type of t, x or a component
    value, a count of components out of range, an int beyond the doubles, a
    temperature at or below zero or NaN (warned of or refused there), a NaN
    result or a call that did not complete (which it tells apart and words),
    or a module or array loop that is not loaded yet.

    The doubles of the state go packed into a bytes object of the call's own,
    and the array loop's ravodude_arrays_one calls the export on its own
    stack: nothing is shared between threads, nor with a call that a signal
    handler makes in the midst of this one.
    """
    reads_temperature = routine.reads_temperature
    per_component = routine.result_per_component
    kind = KIND_TEMPERATURE if reads_temperature else KIND_COMPOSITION
    # Packs t (if read) and nc component values, by nc, as the machine's doubles:
    # a float's bits as they are.
    packs = (None,) + tuple(struct.Struct(f"={nc + reads_temperature}d").pack
                            for nc in range(1, MAX_COMPONENTS + 1))
    # The module the rest was made for (at first no module, not even None), the
    # loop's function, and its first argument by count of components.
    memo: Tuple[Any, Any, Any] = (FALLBACK, None, None)
    modules = _module
    isnan = math.isnan
    frombuffer = numpy.frombuffer if numpy is not None else None

    def prepare(module: Any) -> Optional[Tuple[Any, Any, Any]]:
        if type(module) is not Module:  # not loaded yet, or a stand-in of the tests'
            return None
        try:
            loop = array_loop()
        except OSError:  # a copy of the package without its loop: the general path needs none
            return None
        address = module.address(routine)
        calls = (None,) + tuple((ctypes.c_int64 * 3)(address, kind, nc)
                                for nc in range(1, MAX_COMPONENTS + 1))
        return module, (loop.one_isotherm if per_component else loop.one), calls

    def call(t: Any, x: Any) -> Any:
        nonlocal memo
        module, function, calls = memo
        if module is not modules._current:
            fresh = prepare(modules._current)
            if fresh is None:
                return FALLBACK
            memo = module, function, calls = fresh
        kind_of_x = type(x)
        if kind_of_x is list or kind_of_x is tuple:
            to_numpy = False
            nc = len(x)
            if not 0 < nc <= MAX_COMPONENTS:
                return FALLBACK
            for value in x:
                if type(value) is not float:
                    x = _exact_numbers(x)
                    if x is None:
                        return FALLBACK
                    break
        elif kind_of_x is NDARRAY and x.ndim == 1 and x.dtype is FLOAT64_DTYPE:
            # A 1-D array of the machine's doubles: its values as they are, and
            # NumPy in, NumPy out. Any other array, a subclass (a masked array
            # among them) or another byte order is the general path's.
            to_numpy = True
            nc = len(x)
            if not 0 < nc <= MAX_COMPONENTS:
                return FALLBACK
            x = x.tolist()
        else:
            return FALLBACK
        if not reads_temperature:
            values = packs[nc](*x)
        else:
            kind_of_t = type(t)
            if kind_of_t is not float:
                if kind_of_t is not int:  # any other t taken is NumPy's
                    to_numpy = True
                if kind_of_t is not FLOAT64:
                    t = _exact_number(t)
                    if t is None:
                        return FALLBACK
            values = packs[nc](t, *x)
        result = function(calls[nc], values)
        # isnan classifies, quiet for a quiet NaN: a comparison of floats, once
        # the interpreter specialises it, is an ordered one and traps on NaN
        # when the invalid exception is unmasked.
        if per_component:
            q1 = result.q1
            if isnan(q1):
                return FALLBACK
            if to_numpy:  # an array of its own over this call's own results
                return frombuffer(result, FLOAT64, nc)
            return (q1, result.q2, result.q3)[:nc]
        if isnan(result):
            return FALLBACK
        return FLOAT64(result) if to_numpy else result

    return call


def _is_numpy(value: Any) -> bool:
    return numpy is not None and isinstance(value, (numpy.ndarray, numpy.generic))


def evaluate(routine: Routine, t: Any, x: Any, workers: Any = 1, write_records: bool = False,
             out: Any = None, axis: Any = -1) -> Union[SingleResult, NumPyResult]:
    """The routine's result(s) for temperature t (ignored by the molar mass) and x.

    A number t with a flat sequence x is one state and gives Python floats.
    Anything else, any NumPy array or scalar as t or x, and any `out`, goes
    through NumPy and gives NumPy's types, over `workers` threads; `axis` of
    x holds the component values. Without `write_records`, the loading
    refuses temperatures at or below zero; the other routines that read a
    temperature warn of them. Every check is made before the module is called.
    """
    workers = worker_count(workers)
    if not _is_array_like(x):
        raise TypeError(f"x must be a sequence of component values, not {type(x).__name__}")
    single = (out is None and isinstance(x, Sequence) and not any(_is_array_like(v) for v in x)
              and not (routine.reads_temperature and (_is_array_like(t) or _is_numpy(t))))
    if single:
        result, cold, negative = _evaluate_single(routine, t, x, write_records, axis)
    else:
        result, cold, negative = _evaluate_array(routine, t, x, workers, write_records, out, axis)
    if cold and routine is not LOADING:
        _warn("temperature at or below zero", routine, cold)
    if negative:
        _warn("negative component value", routine, negative)
    return result


def _warn(what: str, routine: Routine, found: Tuple[str, float]) -> None:
    """Warns, as NumPy warns of a division by zero, of the first state that the
    formulas are not meant for, where it is and its value."""
    where, value = found
    # stacklevel 4: the caller of the package's function.
    warnings.warn(f"{what} encountered in {routine.name}: {where} = {value!r}; the result is "
                  f"the module's value for it", RuntimeWarning, stacklevel=4)
