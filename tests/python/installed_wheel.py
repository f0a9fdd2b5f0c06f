"""Checks of the package as a wheel installs it, run in the virtual environment it
was installed into (tools/release-checks/check_wheels.sh), beside test_published_values.py
and test_arrays.py. Not collected with the build tree's tests: its name does not
start with test_.
"""

import sys
import sysconfig
from importlib import metadata
from pathlib import Path

import ravodude
from support import project_version

SITE = Path(sysconfig.get_paths()["platlib"])


def test_the_package_and_its_module_are_the_installed_ones():
    assert sys.prefix != sys.base_prefix, "not in a virtual environment"
    package = SITE / "ravodude"
    assert Path(ravodude.__file__) == package / "__init__.py"
    assert ravodude.module_file() == str(package / "ravodude.so")
    assert Path(ravodude.module_file()).is_file()


def test_version_and_metadata():
    assert ravodude.__version__ == metadata.version("ravodude") == project_version()
    meta = metadata.metadata("ravodude")
    assert meta["License"] == "MIT"
    assert meta["Requires-Python"].startswith(">=3.")
    assert meta.get_all("Provides-Extra") == ["numpy"]
    assert [r.replace(" ", "") for r in meta.get_all("Requires-Dist")] == \
        ['numpy>=1.20;extra=="numpy"']


def test_the_installed_files_are_those_of_the_wheel_and_the_installer():
    files = {str(f) for f in metadata.files("ravodude") if "__pycache__" not in f.parts}
    info = f"ravodude-{project_version()}.dist-info"
    assert files == {f"ravodude/{name}" for name in (
        "__init__.py", "_evaluate.py", "_module.py", "_module_path.py", "_version.py",
        "ravodude.so")} | {f"{info}/{name}" for name in (
            "LICENSE", "METADATA", "WHEEL", "RECORD", "INSTALLER", "REQUESTED", "direct_url.json")}
