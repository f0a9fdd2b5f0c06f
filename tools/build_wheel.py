#!/usr/bin/env python3
"""Writes the wheel of the Python package ravodude with one build tree's module inside.

Usage: tools/build_wheel.py BUILD_DIR OUT_DIR

The package and the module are what cmake --install installs from BUILD_DIR,
the same files as in the other packages; the module, ravodude.so or
ravodude.dll, goes with the package's array loop (ravodude_arrays.so,
ravodude_arrays.dll) into the package's folder native-libs, which has no
__init__.py, and the wheel's _module_path.py points there.
The description is the packages' README without links, as Markdown, which
CMake writes into the build tree from the project README
(cmake/RavodudeUserDocs.cmake).
The platform tag is read from the binaries: an x86-64 DLL is win_amd64, an
x86-64 or aarch64 Linux module manylinux_X_Y_<processor> for the newest glibc
they need (never below 2.17). The
zip's timestamps are SOURCE_DATE_EPOCH (or 1980-01-01), its entries in a
fixed order with fixed modes, so the same inputs give the same bytes.

Only the standard library and binutils' readelf are needed.
"""

from __future__ import annotations

import base64
import hashlib
import os
import re
import subprocess
import sys
import tempfile
import time
import zipfile
from pathlib import Path
from typing import Dict, Iterable, List, Optional, Sequence, Tuple

SOURCE_DIR = Path(__file__).resolve().parents[1]
NAME = "ravodude"
# The binaries' folder inside the package: without __init__.py, so that no
# import, help() or pkgutil takes a binary for a Python module.
BINARIES = "native-libs"
# math.prod, used by the package, came with 3.8; numpy.broadcast_shapes with NumPy 1.20.
REQUIRES_PYTHON = ">=3.8"
REQUIRES_NUMPY = "numpy>=1.20"
LICENSE = "MIT"

Version = Tuple[int, ...]

# The oldest glibc that manylinux tags this module as needing: the manylinux2014
# baseline, below which the legacy tags are retired.
GLIBC_FLOOR = (2, 17)
# Libraries that glibc itself provides: all that the module may need.
GLIBC_LIBRARIES = ("libc.so.6", "libm.so.6", "libdl.so.2", "libpthread.so.0", "librt.so.1",
                   "ld-linux-x86-64.so.2", "ld-linux-aarch64.so.1")
# The platforms that wheels are built for.
ELF_MACHINES = {62: "x86_64", 183: "aarch64"}
PE_MACHINES = {0x8664: "win_amd64"}


class WheelError(Exception):
    pass


def _version(text: str) -> Version:
    return tuple(int(part) for part in text.split("."))


def manylinux_tag(glibc: Version, arch: str) -> str:
    """The platform tag of a module that needs `glibc` on `arch`, with its legacy alias."""
    major, minor = max(glibc[:2], GLIBC_FLOOR)
    tag = f"manylinux_{major}_{minor}_{arch}"
    if (major, minor) == GLIBC_FLOOR:  # the legacy alias, for installers older than these tags
        tag += f".manylinux2014_{arch}"
    return tag


def glibc_needed(needed: Iterable[str], version_needs: Iterable[Tuple[str, str]]) -> Version:
    """The oldest glibc that provides the libraries and symbol versions a module needs.

    `needed` are its NEEDED libraries, `version_needs` (library, version name)
    pairs of the versions it imports.
    """
    for library in needed:
        if library not in GLIBC_LIBRARIES:
            raise WheelError(f"the module needs {library}, which manylinux systems need not have")
    newest: Version = (0, 0)
    for library, name in version_needs:
        numbered = re.fullmatch(r"([A-Z]+)_([0-9]+(?:\.[0-9]+)*)", name)
        kind, number = numbered.groups() if numbered else (name, "")
        if kind == "GLIBC" and library in GLIBC_LIBRARIES:
            newest = max(newest, _version(number))
        else:
            raise WheelError(f"cannot tell which glibc baseline provides {name} of {library}")
    return newest


def elf_dependencies(module: Path) -> Tuple[List[str], List[Tuple[str, str]]]:
    """The NEEDED libraries of an ELF module and the (library, version) pairs it imports."""
    out = subprocess.run(["readelf", "--wide", "--dynamic", "--version-info", str(module)],
                         check=True, stdout=subprocess.PIPE, text=True).stdout
    needed = re.findall(r"\(NEEDED\)\s+Shared library: \[([^\]]+)\]", out)
    version_needs = []
    library = None
    for line in out.splitlines():
        file_entry = re.search(r"\bFile: (\S+)\s+Cnt:", line)
        if file_entry:
            library = file_entry.group(1)
            continue
        version = re.search(r"\bName: (\S+)\s+Flags:", line)
        if version and library is not None:
            version_needs.append((library, version.group(1)))
    return needed, version_needs


def binary_platform(binary: Path) -> Tuple[str, Version]:
    """An ELF module's manylinux architecture and the glibc it needs, or a DLL's
    Windows tag with no glibc."""
    header = binary.read_bytes()[:4096]
    if header[:4] == b"\x7fELF":
        machine = int.from_bytes(header[18:20], "little" if header[5] == 1 else "big")
        if machine not in ELF_MACHINES:
            raise WheelError(f"{binary}: ELF machine {machine} has no manylinux tag here")
        return ELF_MACHINES[machine], glibc_needed(*elf_dependencies(binary))
    if header[:2] == b"MZ":
        pe = int.from_bytes(header[0x3C:0x40], "little")
        machine = int.from_bytes(header[pe + 4:pe + 6], "little")
        if header[pe:pe + 4] != b"PE\0\0" or machine not in PE_MACHINES:
            raise WheelError(f"{binary}: not a DLL for a Windows that Python wheels are tagged for")
        return PE_MACHINES[machine], ()
    raise WheelError(f"{binary} is neither an ELF module nor a DLL")


def platform_tag(*binaries: Path) -> str:
    """The platform tag of a wheel of these binaries, which must share a platform."""
    platforms = [binary_platform(binary) for binary in binaries]
    if len({platform for platform, _ in platforms}) != 1:
        raise WheelError(f"{', '.join(map(str, binaries))} are not for one platform")
    platform = platforms[0][0]
    if platform in PE_MACHINES.values():
        return platform
    return manylinux_tag(max(glibc for _, glibc in platforms), platform)


def project_facts(build_dir: Path) -> Dict[str, str]:
    """The project's facts, as CMake wrote them into the build tree."""
    text = (build_dir / "project.txt").read_text()
    return dict(line.split("=", 1) for line in text.splitlines())


def metadata(version: str, summary: str, description: str) -> str:
    return f"""\
Metadata-Version: 2.1
Name: {NAME}
Version: {version}
Summary: {summary}
License: {LICENSE}
Requires-Python: {REQUIRES_PYTHON}
Provides-Extra: numpy
Requires-Dist: {REQUIRES_NUMPY}; extra == "numpy"
Description-Content-Type: text/markdown

{description}"""


def wheel_file(tags: Sequence[str]) -> str:
    lines = ["Wheel-Version: 1.0", "Generator: ravodude tools/build_wheel.py",
             "Root-Is-Purelib: false"]
    lines += [f"Tag: py3-none-{tag}" for tag in tags]
    return "\n".join(lines) + "\n"


def record_line(name: str, data: bytes) -> str:
    digest = base64.urlsafe_b64encode(hashlib.sha256(data).digest()).rstrip(b"=").decode()
    return f"{name},sha256={digest},{len(data)}"


def zip_time(epoch: Optional[str]) -> Tuple[int, int, int, int, int, int]:
    # A zip holds no time before 1980.
    seconds = max(int(epoch), 315532800) if epoch else 315532800
    return time.gmtime(seconds)[:6]


def build_wheel(build_dir: Path, out_dir: Path, source_date_epoch: Optional[str]) -> Path:
    with tempfile.TemporaryDirectory() as staging:
        # Stripped, as cpack strips the other packages' binaries.
        subprocess.run(["cmake", "--install", str(build_dir), "--prefix", staging, "--strip"],
                       check=True, stdout=subprocess.DEVNULL)
        packages = [path.parent for path in Path(staging).rglob(f"{NAME}/__init__.py")]
        if len(packages) != 1:
            raise WheelError(f"cmake --install {build_dir} installs packages {packages}")
        # The module and the array loop that the installed package loads.
        paths = (packages[0] / "_module_path.py").read_text()
        binaries = []
        for variable, what in (("MODULE_PATH", "module"), ("ARRAYS_PATH", "array loop")):
            path = re.search(rf'^{variable} = "([^"]+)"$', paths, re.M)
            binary = packages[0] / path.group(1) if path else None
            if binary is None or not binary.is_file():
                raise WheelError(f"cmake --install {build_dir} installs no {what} where its "
                                 f"package looks for it")
            binaries.append(binary.resolve())
        return write_wheel(*binaries, packages[0], out_dir, source_date_epoch,
                           project_facts(build_dir), (build_dir / "packaging" / "description.md").read_text())


def write_wheel(module: Path, array_loop: Path, package_dir: Path, out_dir: Path,
                source_date_epoch: Optional[str], facts: Dict[str, str], readme: str) -> Path:
    version = facts["version"]
    built = re.search(r'^VERSION = "([^"]*)"$', (package_dir / "_version.py").read_text(), re.M)
    if not built or built.group(1) != version:
        raise WheelError(f"the build was configured for another version than {version}")
    platform = platform_tag(module, array_loop)

    sources = sorted([*package_dir.glob("*.py"), package_dir / "py.typed"])
    files = {f"{NAME}/{path.name}": path.read_bytes() for path in sources
             if path.name != "_module_path.py"}
    files[f"{NAME}/_module_path.py"] = (f'MODULE_PATH = "{BINARIES}/{module.name}"\n'
                                        f'ARRAYS_PATH = "{BINARIES}/{array_loop.name}"\n').encode()
    binaries = {f"{NAME}/{BINARIES}/{binary.name}": binary.read_bytes()
                for binary in (module, array_loop)}
    files.update(binaries)
    info = f"{NAME}-{version}.dist-info"
    dist_info = {
        f"{info}/LICENSE": (SOURCE_DIR / "LICENSE").read_bytes(),
        f"{info}/METADATA": metadata(version, facts["description"], readme).encode(),
        f"{info}/WHEEL": wheel_file(platform.split(".")).encode(),
    }
    entries = sorted(files.items()) + list(dist_info.items())
    record = "".join(f"{record_line(name, data)}\n" for name, data in entries)
    entries.append((f"{info}/RECORD", (record + f"{info}/RECORD,,\n").encode()))

    out_dir.mkdir(parents=True, exist_ok=True)
    wheel = out_dir / f"{NAME}-{version}-py3-none-{platform}.whl"
    date_time = zip_time(source_date_epoch)
    with zipfile.ZipFile(wheel, "w") as archive:
        for name, data in entries:
            entry = zipfile.ZipInfo(name, date_time)
            entry.create_system = 3  # Unix, so that the modes below count
            mode = 0o755 if name in binaries else 0o644
            entry.external_attr = (0o100000 | mode) << 16
            entry.compress_type = zipfile.ZIP_DEFLATED
            archive.writestr(entry, data, compresslevel=9)
    return wheel


def main(argv: List[str]) -> int:
    if len(argv) != 3:
        print(__doc__, file=sys.stderr)
        return 2
    try:
        wheel = build_wheel(Path(argv[1]), Path(argv[2]), os.environ.get("SOURCE_DATE_EPOCH"))
    except (WheelError, OSError, subprocess.CalledProcessError) as error:
        print(f"build_wheel.py: {error}", file=sys.stderr)
        return 1
    print(wheel)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
