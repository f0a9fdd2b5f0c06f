"""What the tests of the build tree's package need from the build.

CTest runs them with the build tree's copy of the package on PYTHONPATH and
names, in RAVODUDE_TEST_* variables, what they need from the build.
"""

import os
import subprocess
import sys
from pathlib import Path


def from_ctest(name: str) -> str:
    try:
        return os.environ[name]
    except KeyError:
        raise RuntimeError(f"{name} is not set: run these tests through ctest "
                           f"(ctest -R python_package in the build directory)") from None


BUILD_DIR = Path(from_ctest("RAVODUDE_TEST_BUILD_DIR"))
PARTIAL_MODULE = Path(from_ctest("RAVODUDE_TEST_PARTIAL_MODULE"))
CMAKE = from_ctest("RAVODUDE_TEST_CMAKE")
STRIP = from_ctest("RAVODUDE_TEST_STRIP")  # the one `cmake --install --strip` runs
INSTALL_PYTHONDIR = from_ctest("RAVODUDE_TEST_INSTALL_PYTHONDIR")
SOURCE_PACKAGE_DIR = Path(__file__).resolve().parents[2] / "python"


def run_python(code: str, *, cwd: Path, pythonpath: str,
               extra_env=None) -> subprocess.CompletedProcess:
    """Runs `code` in a fresh interpreter; standard output and error captured as bytes."""
    env = {k: v for k, v in os.environ.items() if k not in ("RAVODUDE_MODULE", "PYTHONPATH")}
    env["PYTHONPATH"] = pythonpath
    env.update(extra_env or {})
    return subprocess.run([sys.executable, "-c", code], cwd=cwd, env=env,
                          stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=120)
