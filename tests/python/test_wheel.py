"""tools/build_wheel.py: the platform tag it reads from a module, and the wheel it
writes from the build tree, checked by tools/release-checks/check_wheel.py."""

import ast
import re
import runpy
import subprocess
import zipfile
from pathlib import Path
from types import SimpleNamespace

import pytest

from build_tree import BUILD_DIR, STRIP
from support import SOURCE_DIR, project_version


def load_script(path: Path) -> SimpleNamespace:
    """The script's functions and constants, without running its main."""
    return SimpleNamespace(**runpy.run_path(str(path), run_name=path.stem))


build_wheel = load_script(SOURCE_DIR / "tools" / "build_wheel.py")
check_wheel = load_script(SOURCE_DIR / "tools" / "release-checks" / "check_wheel.py")


@pytest.mark.parametrize("glibc, arch, tag", [
    ((2, 17), "x86_64", "manylinux_2_17_x86_64.manylinux2014_x86_64"),
    ((2, 2, 5), "x86_64", "manylinux_2_17_x86_64.manylinux2014_x86_64"),  # never below 2.17
    ((2, 18), "x86_64", "manylinux_2_18_x86_64"),
    ((2, 28), "x86_64", "manylinux_2_28_x86_64"),
    ((2, 34), "x86_64", "manylinux_2_34_x86_64"),
    ((2, 17), "aarch64", "manylinux_2_17_aarch64.manylinux2014_aarch64"),
    ((2, 28), "aarch64", "manylinux_2_28_aarch64"),
])
def test_manylinux_tags(glibc, arch, tag):
    assert build_wheel.manylinux_tag(glibc, arch) == tag


LIBC = ["libc.so.6", "libm.so.6"]
CXX = LIBC + ["libstdc++.so.6"]


@pytest.mark.parametrize("needed, versions, glibc", [
    (LIBC, [("libc.so.6", "GLIBC_2.2.5"), ("libm.so.6", "GLIBC_2.2.5")], (2, 2, 5)),
    (LIBC, [("libc.so.6", "GLIBC_2.3.2"), ("libc.so.6", "GLIBC_2.14"),
            ("libc.so.6", "GLIBC_2.2.5")], (2, 14)),
    (LIBC + ["libdl.so.2", "libpthread.so.0"], [("libc.so.6", "GLIBC_2.17"),
                                                ("libpthread.so.0", "GLIBC_2.2.5")], (2, 17)),
    (LIBC, [("libc.so.6", "GLIBC_2.33"), ("libc.so.6", "GLIBC_2.4")], (2, 33)),
    (LIBC, [("libc.so.6", "GLIBC_2.34"), ("libc.so.6", "GLIBC_PRIVATE")], None),
    # The module is built to need nothing but glibc: a C++ runtime is refused.
    (CXX, [("libc.so.6", "GLIBC_2.14"), ("libstdc++.so.6", "GLIBCXX_3.4.19")], None),
    (CXX, [("libc.so.6", "GLIBC_2.14")], None),
    (LIBC + ["libgcc_s.so.1"], [], None),
    (LIBC + ["libfoo.so.1"], [("libc.so.6", "GLIBC_2.2.5")], None),
])
def test_the_glibc_a_module_needs(needed, versions, glibc):
    if glibc is None:
        with pytest.raises(build_wheel.WheelError):
            build_wheel.glibc_needed(needed, versions)
    else:
        assert build_wheel.glibc_needed(needed, versions) == glibc


def test_the_dependencies_of_the_built_module_as_objdump_lists_them():
    needed, versions = build_wheel.elf_dependencies(BUILD_DIR / "ravodude.so")
    dynamic = subprocess.run(["objdump", "--dynamic-syms", "--private-headers",
                              str(BUILD_DIR / "ravodude.so")],
                             check=True, stdout=subprocess.PIPE, text=True).stdout
    assert sorted(needed) == sorted(re.findall(r"^\s+NEEDED\s+(\S+)", dynamic, re.MULTILINE))
    imported = set(re.findall(r"\*UND\*\s+\S+\s+\(?([A-Z]+_[0-9.]+)\)?\s", dynamic))
    assert imported and {name for _, name in versions} == imported
    assert "libc.so.6" in needed and ("libc.so.6", "GLIBC_2.2.5") in versions


@pytest.fixture(scope="module")
def wheels(tmp_path_factory):
    """The build tree's wheel, written twice at one time and once at another."""
    made = []
    for run, epoch in enumerate(["1700000000", "1700000000", "1800000000"]):
        made.append(build_wheel.build_wheel(BUILD_DIR, tmp_path_factory.mktemp(f"run{run}"), epoch))
    return made


def test_the_wheel_of_the_build_tree(wheels):
    glibc = max(build_wheel.glibc_needed(*build_wheel.elf_dependencies(BUILD_DIR / binary))
                for binary in ("ravodude.so", "ravodude_arrays.so"))
    tag = build_wheel.manylinux_tag(glibc, "x86_64")
    assert wheels[0].name == f"ravodude-{project_version()}-py3-none-{tag}.whl"
    name, size, contents = check_wheel.check_wheel(wheels[0])
    assert (name, size) == (wheels[0].name, wheels[0].stat().st_size)
    with zipfile.ZipFile(wheels[0]) as archive:
        modes = {entry.filename: entry.external_attr >> 16 for entry in archive.infolist()}
        for binary in ("ravodude.so", "ravodude_arrays.so"):
            stripped = wheels[0].parent / f"stripped-{binary}"
            subprocess.run([STRIP, "-o", str(stripped), str(BUILD_DIR / binary)], check=True)
            assert archive.read(f"ravodude/native-libs/{binary}") == stripped.read_bytes()
            assert modes.pop(f"ravodude/native-libs/{binary}") == 0o100755
    assert set(modes.values()) == {0o100644}


def test_the_binaries_of_a_wheel_share_one_platform(tmp_path):
    dll = tmp_path / "module.dll"
    pe = 0x40
    dll.write_bytes(b"MZ" + bytes(0x3A) + pe.to_bytes(4, "little") + b"PE\0\0\x64\x86" + bytes(64))
    assert build_wheel.platform_tag(dll, dll) == "win_amd64"
    with pytest.raises(build_wheel.WheelError, match="not for one platform"):
        build_wheel.platform_tag(BUILD_DIR / "ravodude.so", dll)


def test_the_same_inputs_give_the_same_bytes(wheels):
    assert wheels[0].read_bytes() == wheels[1].read_bytes()
    with zipfile.ZipFile(wheels[0]) as first, zipfile.ZipFile(wheels[2]) as later:
        assert [(e.filename, e.CRC) for e in first.infolist()] == \
            [(e.filename, e.CRC) for e in later.infolist()]
        assert {e.date_time for e in first.infolist()} == {(2023, 11, 14, 22, 13, 20)}
        assert {e.date_time for e in later.infolist()} == {(2027, 1, 15, 8, 0, 0)}


def rewritten(wheel: Path, out: Path, change, keep_record: bool = False) -> Path:
    """A copy of the wheel with change(name, data) applied to every entry (None
    drops it) and, unless told to keep the old one, a RECORD that fits."""
    entries = []
    with zipfile.ZipFile(wheel) as source:
        for entry in source.infolist():
            data = change(entry.filename, source.read(entry))
            if data is not None:
                entries.append((entry, data))
    if not keep_record:
        *files, (record, _) = entries
        lines = [build_wheel.record_line(entry.filename, data) for entry, data in files]
        entries = files + [(record, "".join(f"{line}\n" for line in lines).encode()
                            + f"{record.filename},,\n".encode())]
    with zipfile.ZipFile(out / wheel.name, "w") as copy:
        for entry, data in entries:
            copy.writestr(entry, data)
    return out / wheel.name


def in_file(suffix, old, new):
    return lambda name, data: data.replace(old, new) if name.endswith(suffix) else data


@pytest.mark.parametrize("change, keep_record, complaint", [
    (in_file("_module.py", b"import", b"import  "), True, "ravodude/_module.py: RECORD says"),
    (in_file("_module.py", b"import", b"import  "), False, "ravodude/_module.py differs"),
    (lambda name, data: None if name.endswith("_version.py") else data, False, "should hold"),
    (in_file("_module_path.py", b".so", b".dll"), False, "does not name the module"),
    (lambda name, data: None if name.endswith("ravodude_arrays.so") else data, False,
     "should hold"),
    (in_file("/METADATA", b"text/markdown", b"text/plain"), False, "Description-Content-Type"),
    (in_file("/METADATA", b"Dask array", b"Dask arrays"), False, "not the user README"),
    (in_file("/WHEEL", b"manylinux_", b"manylinux_9"), False, "WHEEL tags"),
    (in_file("/WHEEL", b"false", b"true"), False, "not purelib"),
    (in_file("/METADATA", b"Provides-Extra: numpy\n", b""), False, "METADATA Provides-Extra"),
    (in_file("/METADATA", b"License: MIT", b"License: "), False, "METADATA License"),
    (in_file("/METADATA", b"Requires-Python", b"Requires-Pythons"), False, "Requires-Python"),
], ids=["changed", "changed-with-its-record", "missing", "module-path", "no-array-loop",
        "content-type", "description", "tag", "purelib", "extra", "licence", "python"])
def test_the_checker_finds_a_bad_wheel(wheels, tmp_path, change, keep_record, complaint):
    bad = rewritten(wheels[0], tmp_path, change, keep_record)
    with pytest.raises(check_wheel.WheelCheckError, match=re.escape(complaint)):
        check_wheel.check_wheel(bad)


def test_an_unchanged_rewrite_passes(wheels, tmp_path):
    check_wheel.check_wheel(rewritten(wheels[0], tmp_path, lambda name, data: data))


def test_the_package_is_python_of_the_oldest_version_it_claims():
    """Grammar only: the standard library calls are checked by reading."""
    oldest = tuple(int(v) for v in re.fullmatch(r">=(\d+)\.(\d+)",
                                                build_wheel.REQUIRES_PYTHON).groups())
    for source in sorted((SOURCE_DIR / "python" / "ravodude").glob("*.py")):
        ast.parse(source.read_text(), str(source), feature_version=oldest)
