"""Physical properties of a gas mixture of up to three components, from the ravodude module.

    >>> import ravodude
    >>> ravodude.viscosity(300.0, [0.2, 0.3, 0.5])
    0.000561857206375202

Each function calls one routine of the ravodude module (``ravodude.so``,
``ravodude.dll``) through ctypes, exactly as a simulation host does, and
returns the double the module wrote: no text conversion, no rounding.

States
    ``t`` is the temperature in kelvin, the one unit the model states; the
    results' units are not stated (docs/model.md in the sources gives the
    formulas and what each unit follows from). ``x`` holds one to three
    component values in the module's fixed component order; they are weights
    and need not sum to one. A number ``t`` with a flat sequence ``x`` is one state.
    Every number reaches the module as the double nearest to it (ties to
    even), the same whatever rounding mode, flush-to-zero, denormals-are-zero
    or exception masks the calling thread has set: Python's int, float and
    Fraction, NumPy's integers, float16, float32, float64 and the x87 long
    double. Other real numbers convert themselves with ``float()``.

Arrays (with NumPy)
    ``t`` and ``x`` may be arrays (or nested sequences). The last axis of ``x``
    holds the component values, or the axis that ``axis=`` names; the rest of
    its shape and the shape of ``t`` broadcast to the shape of the result,
    which gains a last axis of one value per component for ``loading``.
    Arrays of any strides, of integers of any width, float16, float32,
    float64 or long double, are read where they lie and converted on their
    bits. The package's array loop, a small C library beside the module,
    calls the module once per state, without the interpreter lock, and each
    element is bit for bit what the single-state call gives:

    >>> import numpy
    >>> ravodude.heat_capacity(numpy.array([300.0, 400.0]), [1.0]).tolist()
    [0.10646866963378906, 0.15041643963378906]

    Components as rows, one column per state, need ``axis=0``:

    >>> ravodude.molar_mass(numpy.array([[1.0, 0.5], [0.0, 0.5]]), axis=0).tolist()
    [78.11000061035156, 61.05999946594238]

Results into an array of your own
    ``out=`` takes a writeable float64 array of the result's shape (the
    inputs may broadcast to it), fills it and returns it, as NumPy's
    functions do: a slice of a larger array will do, at any strides, but not
    an array whose elements share memory. An ``out`` that overlaps ``t`` or
    ``x`` is handled as NumPy handles it: the inputs are read as they were
    before the call. The bits are those of a call without ``out``.

    >>> q = numpy.zeros((2, 3))
    >>> ravodude.loading(numpy.array([300.0, 400.0]), [0.2, 0.3, 0.5], out=q) is q
    True

Many cores
    ``workers=n`` splits a large array of states over n threads; -1 means
    one per CPU (-2 all but one, and so on), the default is 1. The results
    are the same for any number of workers. Small arrays stay on fewer
    threads, as a thread costs more than it saves there.

    >>> t = numpy.linspace(250.0, 650.0, 100000)
    >>> bool((ravodude.viscosity(t, [0.2, 0.3, 0.5], workers=4)
    ...       == ravodude.viscosity(t, [0.2, 0.3, 0.5])).all())
    True

Types of the results
    Plain Python in, plain Python out: a number ``t`` (int, float) with a
    flat list or tuple ``x`` of numbers gives a float, and a tuple of floats
    for ``loading``. NumPy in, NumPy out: when ``t`` or ``x`` is a NumPy
    array or a NumPy scalar, or nested sequences make an array of states,
    the result is NumPy's: an array of float64, whose last axis is the
    component for ``loading``; a single value is a ``numpy.float64`` scalar,
    never a 0-d array. NumPy scalars inside a plain list of component values
    count as numbers.

    >>> type(ravodude.viscosity(300.0, numpy.array([0.2, 0.3, 0.5]))).__name__
    'float64'
    >>> ravodude.loading(numpy.float64(300.0), [1.0])
    array([0.00289966])

Input that is refused, before the module is called at all
    TypeError: a value that is not a real number (strings, None, complex
    numbers, arrays of such), and bool, whose True is a slip rather than a
    number; ``x`` that is not a sequence or array; a long double of a format
    other than x87's (convert it to float64 yourself); a masked array as
    ``t`` or ``x``, whose mask the module cannot take (pass
    ``.filled(value)`` or ``.data``); an ``out`` that is not an array of
    float64.
    ValueError: no or more than three component values along the components'
    axis (the message suggests ``axis=`` when another axis could hold them),
    shapes that do not broadcast, numbers beyond the range of a double (ints,
    Fractions and long doubles alike), ``workers`` of 0, an ``out`` of
    another shape, read-only, or whose elements share memory; for
    ``loading``, a temperature at or below zero (see Diagnostic records).
    NaN and infinities are numbers: they go to the module as they are, and
    the results follow IEEE rules. A message quotes at most the first 40
    characters of a value.

Warnings
    ``heat_capacity``, ``enthalpy`` and ``viscosity`` at a temperature at or
    below zero (NaN is not) warn with a RuntimeWarning that names the first
    such temperature, as NumPy warns of a division by zero, and return the
    module's values. Every function warns so, once per call, of a component
    value below zero (-0.0 and NaN are not), naming the first where ``x``
    holds it. ``warnings.filterwarnings`` silences them or makes them errors.

Finding the module
    1. ``ravodude.load(path)``, when called;
    2. otherwise the file named by the environment variable ``RAVODUDE_MODULE``;
    3. otherwise the module beside this package: in its folder native-libs
       when installed from a wheel, under the same prefix when installed by
       the Debian package python3-ravodude or ``cmake --install``, in the
       build tree for the build's copy.
    The module is loaded on the first call, not on import. A ModuleLoadError
    (an OSError) says why it could not be loaded or which routines it lacks,
    where its path came from and what the path is.

Version
    ``ravodude.__version__`` is the project's version ("0+unknown" in the
    source tree's copy, which no build has made).

Diagnostic records
    The module answers ``loading`` at a temperature that is not above zero
    with NaN, and writes one 58-byte record per component straight to
    descriptor 1, the process's standard output, as for any host. So, by
    default, ``loading`` refuses such temperatures before it calls the
    module at all: a ValueError names the first one and its index. NaN is
    not refused; the module writes no record for it.
    ``loading(t, x, write_records=True)`` calls the module anyway. The
    records then bypass Python's buffered ``sys.stdout``, so flush it first
    when the order of the two matters; and if the write fails for any reason
    but a missing standard output (a full disk, a closed pipe, as in
    ``python script.py | head``), the module ends the process with exit
    status 38.

Threads and processes
    Any number of threads may call at once: each call has buffers of its own,
    and the module runs without holding the interpreter lock. The functions
    serve as the blocks of a Dask array (``dask.array.map_blocks``), in
    threads or in worker processes, each of which loads the module itself.

Files
    The module and the array loop lie in the package's folder native-libs
    (when installed from a wheel), which has no ``__init__.py``: neither
    passes for a Python module.
"""

from __future__ import annotations

from typing import TYPE_CHECKING, Sequence

from . import _evaluate, _module
from ._module import ModuleLoadError, load, module_file

try:
    # Written by the build, by cmake --install and into the wheels.
    from ._version import VERSION as __version__
except ImportError:  # the source tree's copy
    __version__ = "0+unknown"

if TYPE_CHECKING:
    import numpy
    from numpy.typing import ArrayLike, NDArray

__all__ = ["ModuleLoadError", "enthalpy", "heat_capacity", "load", "loading", "molar_mass",
           "module_file", "viscosity"]


# Each function's single-state path (see _evaluate.single_state): a number t and
# a list or tuple x at the cost of little more than the module's own call.
_FALLBACK = _evaluate.FALLBACK
# The defaults, told by identity (CPython keeps one object per small int):
# anything else, even equal, takes the general path, which checks it.
_ONE, _LAST = 1, -1
_molar_mass_state = _evaluate.single_state(_module.MOLAR_MASS)
_heat_capacity_state = _evaluate.single_state(_module.HEAT_CAPACITY)
_enthalpy_state = _evaluate.single_state(_module.ENTHALPY)
_viscosity_state = _evaluate.single_state(_module.VISCOSITY)
_loading_state = _evaluate.single_state(_module.LOADING)


def __dir__() -> list[str]:
    # The public names alone, not the helpers this file imports.
    return sorted(__all__ + ["__version__"])


def molar_mass(x: Sequence[float] | ArrayLike, *, workers: int = 1,
               out: NDArray[numpy.float64] | None = None,
               axis: int = -1) -> float | NDArray[numpy.float64]:
    """Mean molar mass: the sum of x(i) times the component's molar mass.

    The molar masses are (78.11000061035156, 44.0099983215332,
    84.16000366210938), single-precision numbers widened to double. Unit:
    that of those molar masses (times that of x), which the tables do not
    state; their magnitudes are those of g/mol.

    ``x`` holds the component values along its last axis, or along ``axis``;
    ``out``, a float64 array of the result's shape, receives the results and
    is returned; ``workers`` threads share a large array of states.

    >>> molar_mass([0.5, 0.25, 0.25])
    71.09750080108643
    """
    if out is None and workers is _ONE and axis is _LAST:
        result = _molar_mass_state(None, x)
        if result is not _FALLBACK:
            return result
    return _evaluate.evaluate(_module.MOLAR_MASS, None, x, workers, out=out, axis=axis)


def heat_capacity(t: float | ArrayLike,
                  x: Sequence[float] | ArrayLike, *, workers: int = 1,
                  out: NDArray[numpy.float64] | None = None,
                  axis: int = -1) -> float | NDArray[numpy.float64]:
    """Molar heat capacity: 0.001 times the sum of x(i) times a cubic polynomial in t.

    Unit: not stated (0.001 times that of the polynomials). It is negative
    below about 59.5 K for the reference mixture (0.2, 0.3, 0.5).

    ``x`` holds the component values along its last axis, or along ``axis``;
    ``out``, a float64 array of the result's shape, receives the results and
    is returned; ``workers`` threads share a large array of states.

    A temperature at or below zero gives a RuntimeWarning and the module's
    value.

    >>> heat_capacity(300.0, [0.2, 0.3, 0.5])
    0.07404012904119872
    """
    if out is None and workers is _ONE and axis is _LAST:
        result = _heat_capacity_state(t, x)
        if result is not _FALLBACK:
            return result
    return _evaluate.evaluate(_module.HEAT_CAPACITY, t, x, workers, out=out, axis=axis)


def enthalpy(t: float | ArrayLike,
             x: Sequence[float] | ArrayLike, *, workers: int = 1,
             out: NDArray[numpy.float64] | None = None,
             axis: int = -1) -> float | NDArray[numpy.float64]:
    """Molar enthalpy: the heat capacity times (t - 273.1499938964844).

    It is exactly 0.0 at t = 273.1499938964844, the single-precision 273.15,
    and not at the double 273.15. It is not the integral of the heat
    capacity, so its slope in t is not the heat capacity. Unit: not stated
    (the heat capacity's times kelvin).

    ``x`` holds the component values along its last axis, or along ``axis``;
    ``out``, a float64 array of the result's shape, receives the results and
    is returned; ``workers`` threads share a large array of states.

    A temperature at or below zero gives a RuntimeWarning and the module's
    value.

    >>> enthalpy(300.0, [0.2, 0.3, 0.5])
    1.98797791666127
    """
    if out is None and workers is _ONE and axis is _LAST:
        result = _enthalpy_state(t, x)
        if result is not _FALLBACK:
            return result
    return _evaluate.evaluate(_module.ENTHALPY, t, x, workers, out=out, axis=axis)


def viscosity(t: float | ArrayLike,
              x: Sequence[float] | ArrayLike, *, workers: int = 1,
              out: NDArray[numpy.float64] | None = None,
              axis: int = -1) -> float | NDArray[numpy.float64]:
    """Mixture viscosity: 0.001 times the sum of x(i) times 10^(b(i) (1/t - 1/t0(i))).

    Each component contributes exactly 0.001 x(i) at its reference
    temperature t0 = (265.34, 185.24, 290.84). Unit: not stated.

    ``x`` holds the component values along its last axis, or along ``axis``;
    ``out``, a float64 array of the result's shape, receives the results and
    is returned; ``workers`` threads share a large array of states.

    A temperature at or below zero gives a RuntimeWarning and the module's
    value.

    >>> viscosity(265.34, [1.0])
    0.001
    """
    if out is None and workers is _ONE and axis is _LAST:
        result = _viscosity_state(t, x)
        if result is not _FALLBACK:
            return result
    return _evaluate.evaluate(_module.VISCOSITY, t, x, workers, out=out, axis=axis)


def loading(t: float | ArrayLike,
            x: Sequence[float] | ArrayLike, *, workers: int = 1,
            write_records: bool = False, out: NDArray[numpy.float64] | None = None,
            axis: int = -1) -> tuple[float, ...] | NDArray[numpy.float64]:
    """Adsorbed amount of each component under a competitive Langmuir isotherm.

    One value per component: a tuple for one state, with NumPy a last axis
    of one value per component, whichever axis of x holds them. Component 2
    never adsorbs. Unit: not stated.

    ``x`` holds the component values along its last axis, or along ``axis``;
    ``out``, a float64 array of the result's shape, receives the results and
    is returned; ``workers`` threads share a large array of states.

    A temperature at or below zero is refused with a ValueError that names
    the first one, before the module is called: the module would write a
    diagnostic record per component to standard output for it. With
    ``write_records=True`` the module is called anyway, gives NaN and writes
    its records (see the package's help).

    >>> loading(300.0, [0.2, 0.3, 0.5])
    (0.000356846999057278, 0.0, 0.003218142488330847)
    """
    if out is None and workers is _ONE and axis is _LAST:
        result = _loading_state(t, x)
        if result is not _FALLBACK:
            return result
    return _evaluate.evaluate(_module.LOADING, t, x, workers, write_records, out, axis)
