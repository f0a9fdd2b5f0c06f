"""Finding and loading the ravodude module, its five routines, and the package's array loop."""

from __future__ import annotations

import ctypes
import os
import threading
from dataclasses import dataclass
from typing import Callable, Optional, Tuple

ENVIRONMENT_VARIABLE = "RAVODUDE_MODULE"

# Where the path of the module came from, as the errors say.
FROM_LOAD = "given to ravodude.load()"
FROM_ENVIRONMENT = f"named by the environment variable {ENVIRONMENT_VARIABLE}"
BESIDE_PACKAGE = "beside the package"


class ModuleLoadError(OSError):
    """The ravodude module could not be loaded, or lacks one of its routines.

    The message says where the path came from (ravodude.load(), the
    environment variable RAVODUDE_MODULE, or beside the package) and gives
    it. ``filename`` is the path that was tried, None when there was none to
    try.
    """

    def __init__(self, message: str, filename: Optional[str] = None) -> None:
        super().__init__(message)
        self.filename = filename

    def __str__(self) -> str:
        # OSError would print "[Errno None] None: <filename>" instead.
        return self.args[0]


@dataclass(frozen=True)
class Routine:
    """One exported routine and the layout of its arguments."""

    export: str
    name: str  # of the package's function, as its warnings say
    reads_temperature: bool
    result_per_component: bool

    @property
    def argument_count(self) -> int:
        # The isotherm takes four trailing arguments that it never reads.
        return 11 if self.result_per_component else 7


MOLAR_MASS = Routine("SU55IF_PUAVMOLW", "molar_mass", reads_temperature=False,
                     result_per_component=False)
ENTHALPY = Routine("SU55IF_PUGENTHM", "enthalpy", reads_temperature=True,
                   result_per_component=False)
HEAT_CAPACITY = Routine("SU55IF_PUGHCAPMCV", "heat_capacity", reads_temperature=True,
                        result_per_component=False)
LOADING = Routine("SU55IF_PUGISOC", "loading", reads_temperature=True, result_per_component=True)
VISCOSITY = Routine("SU55IF_PUGVISC", "viscosity", reads_temperature=True,
                    result_per_component=False)
ROUTINES = (MOLAR_MASS, ENTHALPY, HEAT_CAPACITY, LOADING, VISCOSITY)


class Module:
    """A loaded ravodude module: its file and its five routines by export name.

    Every argument is declared as an address, as a host passes it; callers
    hand over plain integer addresses (or None where the module never reads).
    """

    def __init__(self, path: str, origin: str) -> None:
        try:
            library = ctypes.CDLL(path)
        except OSError as error:
            raise ModuleLoadError(
                f"cannot load the ravodude module {origin}, {path}: {error}", path) from error
        missing = [r.export for r in ROUTINES if not hasattr(library, r.export)]
        if missing:
            raise ModuleLoadError(f"the file {origin}, {path}, is not a ravodude module: "
                                  f"it lacks {', '.join(missing)}", path)
        self.path = path
        # The array library's engine computes with the bits of the module the
        # package ships, and of no other (docs/python.md).
        self.shipped = origin == BESIDE_PACKAGE
        self._library = library
        self._functions = {}
        self._addresses = {}
        for routine in ROUTINES:
            function = getattr(library, routine.export)
            function.argtypes = [ctypes.c_void_p] * routine.argument_count
            function.restype = None
            self._functions[routine.export] = function
            self._addresses[routine.export] = ctypes.cast(function, ctypes.c_void_p).value

    def function(self, routine: Routine) -> Callable[..., None]:
        return self._functions[routine.export]

    def address(self, routine: Routine) -> int:
        """The routine's address, for the array loop to call."""
        return self._addresses[routine.export]


class Loadings(ctypes.Structure):
    """The isotherm's results for one state, as the array loop returns them."""

    _fields_ = [("q1", ctypes.c_double), ("q2", ctypes.c_double), ("q3", ctypes.c_double)]


class ArrayLoop:
    """The package's array loop (ravodude_arrays.so, ravodude_arrays.dll).

    Its functions run without the interpreter lock, as ctypes.CDLL calls
    do: threads of one process loop over their own parts of an array at once.
    """

    def __init__(self, path: str) -> None:
        try:
            library = ctypes.CDLL(path)
        except OSError as error:
            raise ModuleLoadError(
                f"cannot load the array loop of the ravodude package, {path}: {error}",
                path) from error
        i32, i64, address = ctypes.c_int32, ctypes.c_int64, ctypes.c_void_p
        self.evaluate = library.ravodude_arrays_evaluate
        self.evaluate.argtypes = [address, i32, i64, i32, address, address, i32, address,
                                  address, i32, address, address, address, i64, i64, address,
                                  address, address]
        self.evaluate.restype = i64
        self.first_not_above_zero = library.ravodude_arrays_first_not_above_zero
        self.first_not_above_zero.argtypes = [i32, address, address, i32, address, i64, i64]
        self.first_not_above_zero.restype = i64
        self.to_double = library.ravodude_arrays_to_double
        self.to_double.argtypes = [i32, address, address, i32, address, address, i64, i64]
        self.to_double.restype = i64
        # One state, for the single-state path, declared without argument
        # types: ctypes converts each declared argument with a call of Python's,
        # and passes a ctypes array and a bytes object by address without one.
        # The arguments are the routine's array of (address, kind, count) and
        # the packed doubles of the state.
        self.one = library.ravodude_arrays_one
        self.one.restype = ctypes.c_double
        self.one_isotherm = library.ravodude_arrays_one_isotherm
        self.one_isotherm.restype = Loadings
        self.path = path


_current: Optional[Module] = None
_array_loop: Optional[ArrayLoop] = None
_loading_lock = threading.Lock()


def _beside_package(path: str) -> str:
    # Relative paths in _module_path.py are the package's own directory.
    return os.path.join(os.path.dirname(os.path.abspath(__file__)), path)


def _resolve(path: str | os.PathLike[str]) -> str:
    path = os.fspath(path)
    # A bare file name is left to the loader's own search.
    return os.path.abspath(path) if os.path.dirname(path) else path


def _default_source() -> Tuple[str, str]:
    """The module's path when load() is given none, and where that path came from."""
    from_environment = os.environ.get(ENVIRONMENT_VARIABLE)
    if from_environment:
        return from_environment, FROM_ENVIRONMENT
    try:
        # Written by the build, by cmake --install and into the wheels; absent
        # in the source tree. Relative paths are the package's own directory.
        from ._module_path import MODULE_PATH
    except ImportError:
        raise ModuleLoadError(
            f"no ravodude module to load: this copy of the package was neither built "
            f"nor installed; set {ENVIRONMENT_VARIABLE} or call ravodude.load(path)") from None
    return _beside_package(MODULE_PATH), BESIDE_PACKAGE


def _open(path: str | os.PathLike[str], origin: str) -> Module:
    return Module(_resolve(path), origin)


def load(path: str | os.PathLike[str] | None = None) -> str:
    """Load the ravodude module and use it for every later call; return its path.

    With ``path``, that file. Without, the file named by the environment
    variable ``RAVODUDE_MODULE`` if it is set, otherwise the module built or
    installed alongside this package. On failure a ModuleLoadError is raised
    and the module in use before, if any, stays in use.

    >>> import os, ravodude
    >>> os.path.basename(ravodude.load())
    'ravodude.so'
    """
    global _current
    module = _open(path, FROM_LOAD) if path is not None else _open(*_default_source())
    with _loading_lock:
        _current = module
    return module.path


def module_file() -> str:
    """Path of the module in use, loading it first as load() does if need be.

    >>> import os, ravodude
    >>> os.path.basename(ravodude.module_file())
    'ravodude.so'
    """
    return current().path


def current() -> Module:
    """The module in use, loaded on first need."""
    global _current
    module = _current
    if module is None:
        with _loading_lock:
            if _current is None:
                _current = _open(*_default_source())
            module = _current
    return module


def array_loop() -> ArrayLoop:
    """The package's own array loop, loaded on first need; it serves any module."""
    global _array_loop
    loop = _array_loop
    if loop is None:
        try:
            from ._module_path import ARRAYS_PATH
        except ImportError:
            raise ModuleLoadError(
                "arrays of states need the package's array loop, which this copy of the "
                "package lacks: it was neither built nor installed") from None
        with _loading_lock:
            if _array_loop is None:
                _array_loop = ArrayLoop(_beside_package(ARRAYS_PATH))
            loop = _array_loop
    return loop
