"""Finding and loading the ravodude module, and its five routines."""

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
    reads_temperature: bool
    result_per_component: bool

    @property
    def argument_count(self) -> int:
        # The isotherm takes four trailing arguments that it never reads.
        return 11 if self.result_per_component else 7


MOLAR_MASS = Routine("SU55IF_PUAVMOLW", reads_temperature=False, result_per_component=False)
ENTHALPY = Routine("SU55IF_PUGENTHM", reads_temperature=True, result_per_component=False)
HEAT_CAPACITY = Routine("SU55IF_PUGHCAPMCV", reads_temperature=True, result_per_component=False)
LOADING = Routine("SU55IF_PUGISOC", reads_temperature=True, result_per_component=True)
VISCOSITY = Routine("SU55IF_PUGVISC", reads_temperature=True, result_per_component=False)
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
        self._library = library
        self._functions = {}
        for routine in ROUTINES:
            function = getattr(library, routine.export)
            function.argtypes = [ctypes.c_void_p] * routine.argument_count
            function.restype = None
            self._functions[routine.export] = function

    def function(self, routine: Routine) -> Callable[..., None]:
        return self._functions[routine.export]


_current: Optional[Module] = None
_loading_lock = threading.Lock()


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
    return os.path.join(os.path.dirname(os.path.abspath(__file__)), MODULE_PATH), BESIDE_PACKAGE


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
