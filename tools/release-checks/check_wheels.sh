#!/usr/bin/env bash
# Checks the three wheels of a release as a user meets them. Each: name, tag,
# contents, RECORD and metadata (check_wheel.py), and the module inside is
# the one of the tarball or the ZIP. Linux: the tag claims no older glibc
# than the module needs; the x86-64 wheel installs with pip into a fresh
# virtual environment of Debian's Python, where the package gives the
# published values and the array results from the module inside it, and pip
# uninstall leaves the environment as it was (the aarch64 wheel runs under
# QEMU: check_aarch64.sh). Windows: the package, unpacked as pip
# lays it out, loads the ravodude.dll in its folder native-libs; Linux has no
# Windows Python, so the same loading code shows it by naming that DLL when it
# cannot load it, and by loading a Linux module put there under the DLL's
# name; and a small Windows host, run under Wine, drives the wheel's array
# loop DLL as the package does.
# Usage: check_wheels.sh PACKAGES_DIR LINUX_BUILD_DIR (for the project's facts)
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
packages=$(cd "$1" && pwd)
python=${RAVODUDE_TEST_PYTHON:-/usr/bin/python3}  # Debian's, with NumPy and pytest

# check_wheel.py and the tests read the project's facts from the build tree.
export RAVODUDE_TEST_BUILD_DIR
RAVODUDE_TEST_BUILD_DIR=$(cd "$2" && pwd)
version=$(sed -n 's/^version=//p' "$RAVODUDE_TEST_BUILD_DIR/project.txt")
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
die() { echo "FAIL: $*" >&2; exit 1; }
step() { echo "-- $*"; }
# Python as a user runs it, in an environment of nothing but a home of its
# own (no PYTHON*, PIP* or RAVODUDE_* settings of this machine) and no
# network: pip is told not to look for a newer pip.
mkdir "$scratch/home"
user_python() {
  (cd "$scratch" && env -i HOME="$scratch/home" PATH="$PATH" LANG=C.UTF-8 \
     PIP_DISABLE_PIP_VERSION_CHECK=1 "$@")
}

shopt -s nullglob
linux_wheels=() windows_wheels=("$packages/ravodude-$version-py3-none-win_amd64.whl")
for processor in x86_64 aarch64; do
  wheel=("$packages/ravodude-$version-py3-none-manylinux_"*_$processor*.whl)
  [ ${#wheel[@]} -eq 1 ] || die "not one $processor Linux wheel: ${wheel[*]}"
  linux_wheels+=("${wheel[0]}")
done
shopt -u nullglob
[ ${#windows_wheels[@]} -eq 1 ] || die "no Windows wheel"
linux_wheel=${linux_wheels[0]} windows_wheel=${windows_wheels[0]}  # x86-64

step "name, tag, contents, RECORD and metadata of each wheel"
"$python" "$here/check_wheel.py" "${linux_wheels[@]}" "$windows_wheel"
"$python" -m zipfile -e "$windows_wheel" "$scratch/windows"
dll=$scratch/windows/ravodude/native-libs/ravodude.dll
for wheel in "${linux_wheels[@]}"; do
  "$python" -m zipfile -e "$wheel" "$scratch/$(basename "$wheel")"
done
if grep -rlF "$root/" "$scratch"; then die "the files above name $root"; fi

step "the modules inside are those of the tarballs and the ZIP"
"$python" -m zipfile -e "$packages/ravodude-$version-windows-x86_64.zip" "$scratch/zip"
same_module() { "$python" "$here/check_wheel.py" --same-module "$@"; }
for wheel in "${linux_wheels[@]}"; do
  processor=$(basename "$wheel" .whl | sed 's/.*_\(x86_64\|aarch64\)$/\1/')
  tar -xzf "$packages/ravodude-$version-linux-$processor.tar.gz" -C "$scratch"
  same_module "$scratch/ravodude-$version-linux-$processor/lib/ravodude.so" \
    "$scratch/$(basename "$wheel")/ravodude/native-libs/ravodude.so" ||
    die "the $processor Linux wheel's module is not the tarball's"
done
same_module "$scratch/zip/ravodude-$version-windows-x86_64/ravodude.dll" "$dll" ||
  die "the Windows wheel's DLL is not the ZIP's"

step "each Linux wheel's tag and the glibc its module and array loop need"
for wheel in "${linux_wheels[@]}"; do
  processor=$(basename "$wheel" .whl | sed 's/.*_\(x86_64\|aarch64\)$/\1/')
  module=$scratch/$(basename "$wheel")/ravodude/native-libs/ravodude.so
  array_loop=$scratch/$(basename "$wheel")/ravodude/native-libs/ravodude_arrays.so
  needs=$(objdump -T "$module" "$array_loop" | grep -o 'GLIBC_[0-9.]*' | sed 's/GLIBC_//' | sort -uV | tail -n 1)
  tag=$(basename "$wheel" .whl | sed -n "s/.*-manylinux_\([0-9]*\)_\([0-9]*\)_$processor.*/\1.\2/p")
  [ "$(printf '%s\n' "$needs" "$tag" | sort -V | tail -n 1)" = "$tag" ] ||
    die "tagged for glibc $tag, the module needs $needs"
  needed=$(objdump -p "$module" "$array_loop" | awk '$1 == "NEEDED" {print $2}')
  if ! grep -qvE '^lib(c|m|dl|pthread|rt)\.so\.' <<<"$needed"; then
    # Nothing but glibc: the tag is exactly what it needs, at least 2.17 (with its legacy alias).
    want=$(printf '%s\n' "$needs" 2.17 | sort -V | tail -n 1)
    [ "$tag" = "$want" ] || die "tagged for glibc $tag, the module needs $needs"
    case $wheel in
      *manylinux2014_$processor.whl) [ "$tag" = 2.17 ] || die "manylinux2014 on a glibc $tag wheel" ;;
      *) [ "$tag" != 2.17 ] || die "a glibc 2.17 wheel without the manylinux2014 alias" ;;
    esac
  fi
  echo "the module and the array loop need glibc $needs: $(basename "$wheel")"
done

step "pip installs the Linux wheel into a fresh virtual environment"
# Without a pip of its own, whose making takes seconds: Debian's pip works
# on the environment's interpreter.
pip_in_venv() { user_python "$python" -m pip --python "$scratch/venv/bin/python" "$@"; }
user_python "$python" -m venv --system-site-packages --without-pip "$scratch/venv"
(cd "$scratch/venv" && find . | LC_ALL=C sort) >"$scratch/venv-before"
pip_in_venv install --no-index "$linux_wheel"

step "there: the published values, arrays, workers, Dask, and the binaries inside the installed package"
user_python env PYTHONDONTWRITEBYTECODE=1 RAVODUDE_TEST_BUILD_DIR="$RAVODUDE_TEST_BUILD_DIR" \
  "$scratch/venv/bin/python" -m pytest -q -p no:cacheprovider \
  "$root/tests/python/installed_wheel.py" "$root/tests/python/test_published_values.py" \
  "$root/tests/python/test_arrays.py" "$root/tests/python/test_dask.py"

step "pip uninstall leaves nothing behind"
# Imported once as a user imports it, writing what Python writes.
user_python "$scratch/venv/bin/python" -c \
  'import numpy, ravodude; ravodude.viscosity(numpy.ones(2), [1.0])'
pip_in_venv uninstall -y ravodude
(cd "$scratch/venv" && find . | LC_ALL=C sort) >"$scratch/venv-after"
cmp -s "$scratch/venv-before" "$scratch/venv-after" ||
  die "left behind: $(diff "$scratch/venv-before" "$scratch/venv-after")"

step "the Windows wheel's package loads the DLL in its folder of binaries"
windows_package() {
  user_python env PYTHONPATH="$scratch/windows" PYTHONDONTWRITEBYTECODE=1 "$python" -c '
import ravodude
try:
    print(ravodude.module_file())
    print(ravodude.viscosity(300.0, [0.2, 0.3, 0.5]).hex())
except ravodude.ModuleLoadError as error:
    print(error)
'
}
found=$(windows_package)
case $found in
  "cannot load the ravodude module beside the package, $dll: "*) ;;
  *) die "the Windows package does not look for $dll: $found" ;;
esac
cp "$scratch/$(basename "$linux_wheel")/ravodude/native-libs/ravodude.so" "$dll"
found=$(windows_package)
want=$(printf '%s\n%s' "$dll" "$("$python" -c 'print((0.000561857206375202).hex())')")
[ "$found" = "$want" ] || die "with a module under the DLL's name: $found"

step "under Wine, the Windows wheel's array loop gives the bits of the direct calls"
rm "$dll"
"$python" -m zipfile -e "$windows_wheel" "$scratch/windows"
x86_64-w64-mingw32-gcc -O2 -std=c11 -I "$root/include" "$here/wheel_array_loop.c" \
  -o "$scratch/windows/ravodude/native-libs/wheel_array_loop.exe"
(cd "$scratch/windows/ravodude/native-libs" && WINEDEBUG=-all wine wheel_array_loop.exe) | tr -d '\r'

echo "wheels: all checks passed"
