#!/usr/bin/env python3
"""Checks a wheel of the Python package ravodude as an installer reads it.

Usage: check_wheel.py WHEEL...
       check_wheel.py --same-module MODULE MODULE

For each wheel: the file name, its tag and the WHEEL file agree; it holds
exactly the package (the source's own files, _version.py with the project's
version, _module_path.py naming the module and the array loop in the folder
native-libs), the module and the array loop for its platform tag in that
folder, and the dist-info; every file is in RECORD with its sha256 and size;
METADATA gives the name, the project's version and description, the
licence, a Requires-Python, NumPy as the extra "numpy", and the packages'
README without links as a Markdown description. Prints each wheel's name, size and
contents.
"""

import base64
import csv
import hashlib
import io
import os
import re
import sys
import zipfile
from email.parser import Parser
from pathlib import Path

ROOT = Path(__file__).resolve().parents[2]
PACKAGE_SOURCES = ("__init__.py", "_evaluate.py", "_module.py", "py.typed")
BINARIES = "native-libs"
# The e_machine field of each Linux platform's ELF modules.
ELF_MACHINES = {"x86_64": b"\x3e\x00", "aarch64": b"\xb7\x00"}


class WheelCheckError(Exception):
    pass


def require(condition, message):
    if not condition:
        raise WheelCheckError(message)


def project(name):
    """A fact of the project, from the build tree that CMake wrote it into."""
    facts = Path(os.environ["RAVODUDE_TEST_BUILD_DIR"]) / "project.txt"
    return dict(line.split("=", 1) for line in facts.read_text().splitlines())[name]


def urlsafe_sha256(data):
    return "sha256=" + base64.urlsafe_b64encode(hashlib.sha256(data).digest()).rstrip(b"=").decode()


def check_record(archive, info):
    names = archive.namelist()
    require(len(names) == len(set(names)), f"duplicate entries: {names}")
    rows = list(csv.reader(io.StringIO(archive.read(f"{info}/RECORD").decode())))
    recorded = {row[0]: row[1:] for row in rows}
    require(len(recorded) == len(rows), "RECORD names a file twice")
    require(set(recorded) == set(names),
            f"RECORD lists {sorted(recorded)}, the wheel holds {sorted(names)}")
    for name, (digest, size) in recorded.items():
        if name == f"{info}/RECORD":
            require(digest == "" and size == "", "RECORD gives a hash of itself")
            continue
        data = archive.read(name)
        actual = f"{urlsafe_sha256(data)},{len(data)}"
        require(f"{digest},{size}" == actual, f"{name}: RECORD says {digest},{size}, not {actual}")


def check_wheel(path):
    """Checks the wheel at `path`; returns (name, size, [(entry, size)])."""
    path = Path(path)
    version = project("version")
    match = re.fullmatch(rf"ravodude-{re.escape(version)}-py3-none-([a-z0-9_.]+)\.whl", path.name)
    require(match, f"{path.name} is not ravodude-{version}-py3-none-<platform>.whl")
    tags = match.group(1).split(".")
    linux = [re.fullmatch(r"manylinux(?:_\d+_\d+|2014)_(\w+)", tag) for tag in tags]
    processors = {tag_match.group(1) for tag_match in linux if tag_match}
    if all(linux) and len(processors) == 1 and processors <= set(ELF_MACHINES):
        suffix = ".so"
        processor = processors.pop()
    else:
        require(tags == ["win_amd64"], f"unexpected platform tags {tags}")
        suffix = ".dll"
    module, array_loop = f"{BINARIES}/ravodude{suffix}", f"{BINARIES}/ravodude_arrays{suffix}"
    info = f"ravodude-{version}.dist-info"
    with zipfile.ZipFile(path) as archive:
        require(archive.testzip() is None, "a damaged entry")
        package = PACKAGE_SOURCES + ("_version.py", "_module_path.py", module, array_loop)
        expected = {f"ravodude/{name}" for name in package}
        expected |= {f"{info}/{name}" for name in ("LICENSE", "METADATA", "WHEEL", "RECORD")}
        require(set(archive.namelist()) == expected,
                f"holds {sorted(archive.namelist())}, should hold {sorted(expected)}")
        check_record(archive, info)

        wheel = Parser().parsestr(archive.read(f"{info}/WHEEL").decode())
        require(wheel["Wheel-Version"] == "1.0", "Wheel-Version")
        require(wheel["Root-Is-Purelib"] == "false", "a module inside: not purelib")
        require(wheel.get_all("Tag") == [f"py3-none-{tag}" for tag in tags],
                f"WHEEL tags {wheel.get_all('Tag')} do not match the name's {tags}")

        meta = Parser().parsestr(archive.read(f"{info}/METADATA").decode())
        for field, value in (("Name", "ravodude"), ("Version", version), ("License", "MIT"),
                             ("Summary", project("description")),
                             ("Provides-Extra", "numpy")):
            require(meta[field] == value, f"METADATA {field}: {meta[field]!r}, not {value!r}")
        description = Path(os.environ["RAVODUDE_TEST_BUILD_DIR"]) / "packaging" / "description.md"
        require(meta.get_payload() == description.read_text(), "the description is not the user README")
        require(re.fullmatch(r">=3\.\d+", meta["Requires-Python"] or ""),
                f"Requires-Python: {meta['Requires-Python']!r}")
        require(re.fullmatch(r'numpy(>=[0-9.]+)?; extra == "numpy"', meta["Requires-Dist"] or ""),
                f"Requires-Dist: {meta['Requires-Dist']!r}")
        require(meta["Description-Content-Type"] == "text/markdown",
                f"Description-Content-Type: {meta['Description-Content-Type']!r}")
        require(archive.read(f"{info}/LICENSE") == (ROOT / "LICENSE").read_bytes(), "LICENSE")

        for name in PACKAGE_SOURCES:
            source = (ROOT / "python" / "ravodude" / name).read_bytes()
            require(archive.read(f"ravodude/{name}") == source,
                    f"ravodude/{name} differs from the source")
        require(archive.read("ravodude/_version.py").decode() == f'VERSION = "{version}"\n',
                "_version.py")
        require(archive.read("ravodude/_module_path.py").decode() ==
                f'MODULE_PATH = "{module}"\nARRAYS_PATH = "{array_loop}"\n',
                "_module_path.py does not name the module and the array loop")
        for name in (module, array_loop):
            binary = archive.read(f"ravodude/{name}")
            if suffix == ".dll":
                pe = int.from_bytes(binary[0x3C:0x40], "little")
                require(binary[:2] == b"MZ" and binary[pe:pe + 6] == b"PE\0\0\x64\x86",
                        f"{name} is not an x86-64 DLL")
            else:
                require(binary[:4] == b"\x7fELF" and binary[18:20] == ELF_MACHINES[processor],
                        f"{name} is not an ELF module for {processor}")
        contents = [(entry.filename, entry.file_size) for entry in archive.infolist()]
    return path.name, path.stat().st_size, contents


def same_module(first, second):
    """Whether two modules are the same but for the link time of a DLL.

    strip writes the time into a PE header's TimeDateStamp, and the CheckSum
    follows it: the copy in the ZIP and the one in the wheel are stripped at
    different times.
    """
    first, second = bytearray(Path(first).read_bytes()), bytearray(Path(second).read_bytes())
    if first[:2] == b"MZ" and second[:2] == b"MZ":
        for data in (first, second):
            pe = int.from_bytes(data[0x3C:0x40], "little")
            data[pe + 8:pe + 12] = data[pe + 88:pe + 92] = bytes(4)
    return first == second


def main(paths):
    if paths[:1] == ["--same-module"]:
        return 0 if same_module(*paths[1:]) else 1
    for path in paths:
        try:
            name, size, contents = check_wheel(path)
        except WheelCheckError as error:
            print(f"FAIL: {Path(path).name}: {error}", file=sys.stderr)
            return 1
        print(f"{name}: {size} bytes")
        for entry, entry_size in contents:
            print(f"  {entry_size:>8}  {entry}")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
