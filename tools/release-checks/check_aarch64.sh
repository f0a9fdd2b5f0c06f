#!/usr/bin/env bash
# Uses the aarch64 Linux packages of a release as a user of such a machine
# would, under user-mode QEMU: the tarball's ravodude-eval prints the table
# of the x86-64 tarball's, bit for bit; C hosts cross-built against the
# tarball, from its header, through its CMake package and through its
# pkg-config file, give the published bits; the arm64 Debian packages,
# unpacked together, run their ravodude-eval and their Python package; and
# the aarch64 wheel, installed by pip for that platform, passes the Python
# package's tests of the published values and of arrays, workers included
# (all but one, below), in Debian's aarch64 Python (aarch64_python.sh),
# which starts twice here: with NumPy it takes seconds under emulation.
# Usage: check_aarch64.sh PACKAGES_DIR VERSION
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
packages=$(cd "$1" && pwd)
version=$2
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
die() { echo "FAIL: $*" >&2; exit 1; }
step() { echo "-- $*"; }

sysroot=/usr/aarch64-linux-gnu
emulator=(qemu-aarch64 -L "$sysroot")
tarball=$scratch/ravodude-$version-linux-aarch64
tar -xzf "$packages/ravodude-$version-linux-aarch64.tar.gz" -C "$scratch"
tar -xzf "$packages/ravodude-$version-linux-x86_64.tar.gz" -C "$scratch"
"$scratch/ravodude-$version-linux-x86_64/bin/ravodude-eval" >"$scratch/x86_64-table"

step "the tarball's ravodude-eval prints the x86-64 tarball's table"
"${emulator[@]}" "$tarball/bin/ravodude-eval" >"$scratch/aarch64-table"
cmp -s "$scratch/x86_64-table" "$scratch/aarch64-table" ||
  die "the tables differ: $(diff "$scratch/x86_64-table" "$scratch/aarch64-table")"

step "C hosts cross-built against the tarball: the README's, from its header, and through CMake and pkg-config"
sed -n '/^<!-- example: c -->$/,/^```$/p' "$root/README.md" | sed '1,2d;$d' >"$scratch/host.c"
aarch64-linux-gnu-gcc -std=c11 -Wall -Wextra -Wpedantic -Werror -I "$tarball/include" "$scratch/host.c" -ldl \
  -o "$scratch/host"
[ "$("${emulator[@]}" -E LD_LIBRARY_PATH="$tarball/lib" "$scratch/host")" = "0.074040129041198721 1" ] ||
  die "the README's host, cross-built: $("${emulator[@]}" -E LD_LIBRARY_PATH="$tarball/lib" "$scratch/host" 2>&1)"
# The toolchain file looks for packages only under the cross toolchain's
# tree; the tarball, elsewhere, is named by its package folder.
sh "$root/tests/consume_installed.sh" "$tarball" "$root/tests/consumer" aarch64-linux-gnu-gcc "${emulator[*]}" \
  -DCMAKE_TOOLCHAIN_FILE="$root/cmake/aarch64-linux-gnu.cmake" -Dravodude_DIR="$tarball/lib/cmake/ravodude"

step "the arm64 Debian packages, unpacked together: ravodude-eval and the Python package run"
for package in ravodude ravodude-dev python3-ravodude; do
  dpkg-deb -x "$packages/${package}_${version}_arm64.deb" "$scratch/deb"
done
"${emulator[@]}" "$scratch/deb/usr/bin/ravodude-eval" >"$scratch/deb-table"
cmp -s "$scratch/x86_64-table" "$scratch/deb-table" ||
  die "the tables differ: $(diff "$scratch/x86_64-table" "$scratch/deb-table")"
python_root=$("$here/aarch64_python.sh")
python_library_path=$("$here/aarch64_python.sh" --library-path)
aarch64_python() {  # PYTHONPATH, Python's arguments...
  qemu-aarch64 -L "$python_root" -E LD_LIBRARY_PATH="$python_library_path" -E PYTHONDONTWRITEBYTECODE=1 \
    -E PYTHONPATH="$1" "$python_root/usr/bin/python3" "${@:2}"
}
# No NumPy here: the interpreter starts in a second rather than in five.
found=$(aarch64_python "$scratch/deb/usr/lib/python3/dist-packages" -c '
import platform, ravodude
print(platform.machine(), ravodude.module_file(), repr(ravodude.heat_capacity(300.0, [0.2, 0.3, 0.5])))')
# repr gives the shortest text that reads back as the same double.
want="aarch64 $scratch/deb/usr/lib/ravodude.so 0.07404012904119872"
[ "$found" = "$want" ] || die "the arm64 Python package: $found, not $want"

step "the aarch64 wheel, installed by pip for its platform: the published values, arrays and workers"
wheel=$packages/ravodude-$version-py3-none-manylinux_2_17_aarch64.manylinux2014_aarch64.whl
PIP_ROOT_USER_ACTION=ignore /usr/bin/python3 -m pip install -q --disable-pip-version-check --no-index --no-deps --only-binary=:all: \
  --platform manylinux2014_aarch64 --target "$scratch/site" "$wheel"
[ -f "$scratch/site/ravodude/native-libs/ravodude.so" ] || die "pip installed no module: $(find "$scratch/site")"
# All but the test of what a call allocates: that is NumPy's and the
# package's Python, the same on each processor, and its million-state calls
# take seconds under emulation.
(cd "$root/tests/python" &&
 aarch64_python "$scratch/site" -m pytest -q -p no:cacheprovider test_published_values.py test_arrays.py \
   --deselect test_arrays.py::test_the_call_allocates_its_result_and_no_more_than_a_bounded_amount)

echo "aarch64 packages: all checks passed"
