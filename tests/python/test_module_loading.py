"""Finding and loading the module: build tree, installed prefix, RAVODUDE_MODULE, load()."""

import shutil
import subprocess
import sys
from pathlib import Path
from types import SimpleNamespace

import pytest

import ravodude
from build_tree import BUILD_DIR, CMAKE, INSTALL_PYTHONDIR, PARTIAL_MODULE, SOURCE_PACKAGE_DIR, \
    run_python
from support import MIX, project_version

BUILD_MODULE = BUILD_DIR / "ravodude.so"


def test_the_build_tree_package_uses_the_module_beside_it():
    assert Path(ravodude.__file__).resolve().is_relative_to(BUILD_DIR.resolve() / "python")
    assert Path(ravodude.load()).resolve() == BUILD_MODULE.resolve()
    assert ravodude.module_file() == ravodude.load()


@pytest.mark.parametrize("path, reason", [
    (BUILD_DIR / "no-such-module.so", "cannot load the ravodude module given to ravodude.load()"),
    (PARTIAL_MODULE, "it lacks SU55IF_PUGVISC"),
])
def test_a_failed_load_keeps_the_module_in_use(path, reason):
    in_use = ravodude.module_file()
    with pytest.raises(ravodude.ModuleLoadError, match=reason) as failure:
        ravodude.load(path)
    assert isinstance(failure.value, OSError)
    assert failure.value.filename == str(path)
    assert ravodude.module_file() == in_use
    assert ravodude.viscosity(300.0, MIX) == 0.000561857206375202


def test_the_environment_variable_comes_before_the_module_beside_the_package(monkeypatch):
    monkeypatch.setenv("RAVODUDE_MODULE", str(PARTIAL_MODULE))
    with pytest.raises(ravodude.ModuleLoadError) as failure:
        ravodude.load()
    assert failure.value.filename == str(PARTIAL_MODULE)


def test_load_comes_before_the_environment_variable(monkeypatch):
    monkeypatch.setattr(ravodude._module, "_current", None)
    monkeypatch.setenv("RAVODUDE_MODULE", str(BUILD_DIR / "no-such-module.so"))
    with pytest.raises(ravodude.ModuleLoadError, match="no-such-module.so"):
        ravodude.viscosity(300.0, MIX)  # the first call loads the module
    ravodude.load(BUILD_MODULE)
    assert ravodude.viscosity(300.0, MIX) == 0.000561857206375202


# Where the path came from, what the error calls that, and whether the error
# comes from load() or from the first call.
ORIGINS = [
    ("load", "given to ravodude.load()", False),
    ("environment", "named by the environment variable RAVODUDE_MODULE", False),
    ("environment", "named by the environment variable RAVODUDE_MODULE", True),
    ("beside", "beside the package", False),
    ("beside", "beside the package", True),
]
# (the file, the start of the error for a file from {origin} at {path})
BAD_MODULES = [
    (BUILD_DIR / "no-such-module.so", "cannot load the ravodude module {origin}, {path}: "),
    (PARTIAL_MODULE,
     "the file {origin}, {path}, is not a ravodude module: it lacks SU55IF_PUGVISC"),
]


@pytest.mark.parametrize("how, origin, first_call", ORIGINS,
                         ids=[f"{how}-{'first-call' if first else 'load'}"
                              for how, _, first in ORIGINS])
@pytest.mark.parametrize("path, message", BAD_MODULES, ids=["missing", "partial"])
def test_a_load_error_says_where_the_path_came_from(monkeypatch, how, origin, first_call, path,
                                                     message):
    if how == "environment":
        monkeypatch.setenv("RAVODUDE_MODULE", str(path))
    if how == "beside":  # as if the build had put the module there
        monkeypatch.setitem(sys.modules, "ravodude._module_path",
                            SimpleNamespace(MODULE_PATH=str(path)))
    monkeypatch.setattr(ravodude._module, "_current", None)
    with pytest.raises(ravodude.ModuleLoadError) as failure:
        if first_call:
            ravodude.viscosity(300.0, MIX)
        else:
            ravodude.load(path if how == "load" else None)
    assert str(failure.value).startswith(message.format(origin=origin, path=path))
    assert failure.value.filename == str(path)


@pytest.mark.parametrize("name", ["ravodude.so", "ravodude.dll"])
def test_a_copy_of_the_package_loads_the_module_inside_it(tmp_path, name):
    """The wheels' layout: the module in the package's own folder, by its
    platform's name; the loading code is the same for both."""
    package = tmp_path / "site" / "ravodude"
    shutil.copytree(BUILD_DIR / "python" / "ravodude", package)
    (package / "_module_path.py").write_text(f'MODULE_PATH = "{name}"\n')
    shutil.copy(BUILD_MODULE, package / name)
    child = run_python(SINGLE_STATE, cwd=tmp_path, pythonpath=str(tmp_path / "site"))
    assert child.returncode == 0, child.stderr
    assert child.stdout.decode().split() == [str(package / name), (0.000561857206375202).hex()]

    (package / name).unlink()
    child = run_python(SINGLE_STATE, cwd=tmp_path, pythonpath=str(tmp_path / "site"))
    assert f"cannot load the ravodude module beside the package, {package / name}: ".encode() \
        in child.stderr


def test_the_version_is_the_projects():
    assert ravodude.__version__ == project_version()


SINGLE_STATE = """
import ravodude
print(ravodude.module_file())
print(ravodude.viscosity(300.0, [0.2, 0.3, 0.5]).hex())
"""


def test_the_source_tree_package_needs_to_be_told_where_the_module_is(tmp_path):
    untold = run_python(SINGLE_STATE, cwd=tmp_path, pythonpath=str(SOURCE_PACKAGE_DIR))
    assert untold.returncode != 0
    assert b"ModuleLoadError" in untold.stderr and b"RAVODUDE_MODULE" in untold.stderr

    # Arrays need the array loop, which only a build or an install makes.
    told = run_python(SINGLE_STATE + """print(ravodude.__version__)
try:
    ravodude.viscosity([300.0, 400.0], [1.0])
except ravodude.ModuleLoadError as error:
    print(error)
""", cwd=tmp_path, pythonpath=str(SOURCE_PACKAGE_DIR),
                      extra_env={"RAVODUDE_MODULE": str(BUILD_MODULE)})
    assert told.returncode == 0, told.stderr
    assert told.stdout.decode().splitlines() == [
        str(BUILD_MODULE), (0.000561857206375202).hex(), "0+unknown",
        "arrays of states need the package's array loop, which this copy of the package lacks: "
        "it was neither built nor installed"]


def test_an_installed_prefix_works_where_it_is_moved(tmp_path):
    subprocess.run([CMAKE, "--install", str(BUILD_DIR), "--prefix", str(tmp_path / "staging")],
                   check=True, stdout=subprocess.DEVNULL)
    prefix = tmp_path / "moved"
    shutil.move(tmp_path / "staging", prefix)
    [installed_module] = prefix.rglob("ravodude.so")
    arrays = """
import numpy
print(*(v.hex() for v in ravodude.loading(numpy.full(2, 300.0), [1.0]).ravel().tolist()))
print(ravodude._module.array_loop().path)
"""
    child = run_python(SINGLE_STATE + arrays, cwd=tmp_path,
                       pythonpath=str(prefix / INSTALL_PYTHONDIR))
    assert child.returncode == 0, child.stderr
    lines = child.stdout.decode().splitlines()
    assert Path(lines[0]).resolve() == installed_module.resolve()
    assert lines[1] == (0.000561857206375202).hex()
    assert lines[2].split() == [(0.002899664208962446).hex()] * 2
    package = prefix / INSTALL_PYTHONDIR / "ravodude"
    assert Path(lines[3]) == package / "native-libs" / "ravodude_arrays.so"


def test_single_states_need_no_numpy(tmp_path):
    code = """
import sys
sys.modules["numpy"] = None  # as if NumPy were not installed
import ravodude
print(ravodude.loading(300.0, [0.2, 0.3, 0.5])[2].hex())
print(ravodude.molar_mass((0.5, 0.25, 0.25)).hex())
try:
    ravodude.viscosity([300.0, 400.0], [1.0])
except TypeError as error:
    print(error)
"""
    child = run_python(code, cwd=tmp_path, pythonpath=str(BUILD_DIR / "python"))
    assert child.returncode == 0, child.stderr
    assert child.stdout.decode().splitlines() == [
        (0.0032181424883308469).hex(), (71.09750080108643).hex(),
        "arrays of states need NumPy; without it, pass a number t and a flat sequence x"]
