"""Checks of the package as a wheel installs it, run in the virtual environment it
was installed into (tools/release-checks/check_wheels.sh), beside test_published_values.py
and test_arrays.py. Not collected with the build tree's tests: its name does not
start with test_.
"""

import importlib
import os
import pkgutil
import pydoc
import sys
import sysconfig
from importlib import metadata
from pathlib import Path

import numpy
import pytest

import ravodude
from support import project_version

SITE = Path(sysconfig.get_paths()["platlib"])


def test_the_package_and_its_module_are_the_installed_ones():
    assert sys.prefix != sys.base_prefix, "not in a virtual environment"
    package = SITE / "ravodude"
    assert Path(ravodude.__file__) == package / "__init__.py"
    assert ravodude.module_file() == str(package / "native-libs" / "ravodude.so")
    assert Path(ravodude.module_file()).is_file()
    ravodude.viscosity(numpy.ones(2), [1.0])
    assert ravodude._module.array_loop().path == str(package / "native-libs" / "ravodude_arrays.so")


def test_no_binary_passes_for_a_python_module():
    submodules = {info.name for info in pkgutil.iter_modules(ravodude.__path__)}
    assert submodules == {"_evaluate", "_module", "_module_path", "_version"}
    contents = pydoc.render_doc(ravodude, renderer=pydoc.plaintext).split("PACKAGE CONTENTS")[1]
    assert "native" not in contents.split("CLASSES")[0]
    for name in ("ravodude.ravodude", "ravodude.ravodude_arrays"):
        with pytest.raises(ModuleNotFoundError):
            importlib.import_module(name)


def test_version_and_metadata():
    # The packages' README without links, as the build made it from the project's README.
    readme = Path(os.environ["RAVODUDE_TEST_BUILD_DIR"]) / "packaging" / "description.md"
    assert ravodude.__version__ == metadata.version("ravodude") == project_version()
    meta = metadata.metadata("ravodude")
    assert meta["License"] == "MIT"
    assert meta["Description-Content-Type"] == "text/markdown"
    assert meta.get_payload() == readme.read_text()
    assert meta["Requires-Python"].startswith(">=3.")
    assert meta.get_all("Provides-Extra") == ["numpy"]
    assert [r.replace(" ", "") for r in meta.get_all("Requires-Dist")] == \
        ['numpy>=1.20;extra=="numpy"']


def test_the_installed_files_are_those_of_the_wheel_and_the_installer():
    files = {str(f) for f in metadata.files("ravodude") if "__pycache__" not in f.parts}
    info = f"ravodude-{project_version()}.dist-info"
    assert files == {f"ravodude/{name}" for name in (
        "__init__.py", "_evaluate.py", "_module.py", "_module_path.py", "_version.py",
        "py.typed", "native-libs/ravodude.so", "native-libs/ravodude_arrays.so")} | {f"{info}/{name}" for name in (
            "LICENSE", "METADATA", "WHEEL", "RECORD", "INSTALLER", "REQUESTED", "direct_url.json")}
