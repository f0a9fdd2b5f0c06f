#!/usr/bin/env bash
# Checks the release packages as a user meets them. SHA256SUMS must match.
# Each archive is unpacked into a fresh folder and must hold exactly its list
# of files, with no path of this source or build tree inside, the user README
# and the licence. Linux: the binaries need nothing but glibc 2.17, lintian
# finds nothing to warn of in the Debian package, and the tarball and the Debian package
# serve a consumer through find_package and pkg-config while the build tree is
# moved away, and the package's metadata names the runtimes dpkg-shlibdeps
# finds; the manual page's examples run as shown. Windows, under Wine: the MSVC import library names exactly the five
# routines and links a consumer with lld-link and no C runtime, the MinGW
# import library links another, ravodude-eval.exe prints what the Linux tool
# prints, and the DLL's version resource carries the project's version.
# Usage: check_packages.sh PACKAGES_DIR LINUX_BUILD_DIR
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
packages=$(cd "$1" && pwd)
linux_build=$(cd "$2" && pwd)

version=$(sed -n 's/^version=//p' "$linux_build/project.txt")
description=$(sed -n 's/^description=//p' "$linux_build/project.txt")
arch=$(dpkg --print-architecture)
mapfile -t routines <"$root/tests/data/routines.txt"

scratch=$(mktemp -d)
moved_build=""
cleanup() {
  [ -z "$moved_build" ] || mv "$moved_build" "$linux_build"
  rm -rf "$scratch"
}
trap cleanup EXIT

die() { echo "FAIL: $*" >&2; exit 1; }
step() { echo "-- $*"; }

# An LLVM tool by its plain name or, when only a versioned LLVM is installed,
# from the newest one.
llvm_tool() {
  local found
  found=$(command -v "$1" || find /usr/lib/llvm-*/bin -name "$1" 2>/dev/null | sort -V | tail -n 1)
  [ -n "$found" ] || die "no $1 (Debian packages llvm, lld, clang)"
  echo "$found"
}

unpack() {  # archive, fresh folder
  mkdir "$2"
  case $1 in
    *.deb) dpkg-deb -x "$1" "$2" ;;
    *) (cd "$2" && cmake -E tar xf "$1") ;;
  esac
}

expect_files() {  # folder, files it must hold, no more
  local got want
  got=$(cd "$1" && find . \( -type f -o -type l \) | sed 's|^\./||' | LC_ALL=C sort)
  want=$(printf '%s\n' "${@:2}" | LC_ALL=C sort)
  [ "$got" = "$want" ] || die "$1 holds:
$got
but should hold:
$want"
}

zip=ravodude-$version-windows-x86_64.zip
tarball=ravodude-$version-linux-x86_64.tar.gz
deb=ravodude_${version}_$arch.deb

step "the release folder holds the three packages, the two wheels and their checksums"
wheels=$(cd "$packages" && ls ravodude-"$version"-py3-none-*.whl)
# shellcheck disable=SC2086
expect_files "$packages" "$zip" "$tarball" "$deb" $wheels SHA256SUMS
(cd "$packages" && sha256sum --quiet -c SHA256SUMS) || die "SHA256SUMS does not match"
# shellcheck disable=SC2086
for file in "$zip" "$tarball" "$deb" $wheels; do
  grep -q "  $file\$" "$packages/SHA256SUMS" || die "SHA256SUMS lacks $file"
done

step "each archive holds exactly its files"
unpack "$packages/$tarball" "$scratch/tarball"
unpack "$packages/$deb" "$scratch/deb"
unpack "$packages/$zip" "$scratch/zip"
linux_files=(bin/ravodude-eval include/ravodude.h include/ravodude.f90 lib/ravodude.so
             lib/cmake/ravodude/ravodudeConfig.cmake lib/cmake/ravodude/ravodudeConfigVersion.cmake
             lib/cmake/ravodude/ravodudeTargets.cmake
             lib/cmake/ravodude/ravodudeTargets-relwithdebinfo.cmake lib/pkgconfig/ravodude.pc
             lib/python3/dist-packages/ravodude/__init__.py lib/python3/dist-packages/ravodude/_evaluate.py
             lib/python3/dist-packages/ravodude/_module.py lib/python3/dist-packages/ravodude/_module_path.py
             lib/python3/dist-packages/ravodude/_version.py
             lib/python3/dist-packages/ravodude/native-libs/ravodude_arrays.so
             share/man/man1/ravodude-eval.1.gz)
tarball_files=("${linux_files[@]}" README.md LICENSE)
deb_files=("${linux_files[@]}" share/doc/ravodude/README.md share/doc/ravodude/copyright
           share/doc/ravodude/changelog.gz share/lintian/overrides/ravodude)
windows_files=(ravodude.dll ravodude.def ravodude.lib ravodude.dll.a include/ravodude.h
               include/ravodude.f90 ravodude-eval.exe README.md LICENSE)
tar_prefix=$scratch/tarball/ravodude-$version-linux-x86_64
zip_dir=$scratch/zip/ravodude-$version-windows-x86_64
expect_files "$scratch/tarball" "${tarball_files[@]/#/ravodude-$version-linux-x86_64/}"
expect_files "$scratch/deb" "${deb_files[@]/#/usr/}"
expect_files "$scratch/zip" "${windows_files[@]/#/ravodude-$version-windows-x86_64/}"

step "no package names this source tree, nor the build tree or its sources"
build_source=$(sed -n 's/^CMAKE_HOME_DIRECTORY:INTERNAL=//p' "$linux_build/CMakeCache.txt")
[ -n "$build_source" ] || die "$linux_build/CMakeCache.txt names no source tree"
for tree in "$root" "$build_source" "$linux_build"; do
  if grep -rlF "$tree/" "$scratch"; then die "the files above name $tree"; fi
done

step "each package holds the user README, with no links, and the licence"
for readme in "$tar_prefix/README.md" "$zip_dir/README.md" "$scratch/deb/usr/share/doc/ravodude/README.md"; do
  cmp -s "$readme" "$linux_build/packaging/README.md" || die "$readme is not the user README"
done
if grep -nE '\]\(|<!--' "$linux_build/packaging/README.md"; then die "the user README has links or comments"; fi
for license in "$tar_prefix/LICENSE" "$zip_dir/LICENSE"; do
  cmp -s "$license" "$root/LICENSE" || die "$license is not LICENSE"
done
# The copyright file's licence text, unindented, is LICENSE's.
sed -n '/^License: Expat$/,$p' "$scratch/deb/usr/share/doc/ravodude/copyright" | tail -n +2 |
  sed -e 's/^ //' -e 's/^\.$//' >"$scratch/copyright-terms"
tail -n +5 "$root/LICENSE" | cmp -s - "$scratch/copyright-terms" ||
  die "the copyright file's terms differ from LICENSE: $(tail -n +5 "$root/LICENSE" | diff - "$scratch/copyright-terms")"
grep -qx "Copyright: $(sed -n 's/^Copyright (c) //p' "$root/LICENSE")" "$scratch/deb/usr/share/doc/ravodude/copyright" ||
  die "the copyright file does not name LICENSE's holders"

step "the Linux binaries need nothing newer than glibc 2.17"
bash "$here/check_elf_deps.sh" "$tar_prefix/bin/ravodude-eval" "$tar_prefix/lib/ravodude.so" \
  "$scratch/deb/usr/bin/ravodude-eval" "$scratch/deb/usr/lib/ravodude.so"
# The Python package's array loop needs no library at all, so no glibc either.
array_loop=lib/python3/dist-packages/ravodude/native-libs/ravodude_arrays.so
for file in "$tar_prefix/$array_loop" "$scratch/deb/usr/$array_loop"; do
  imports=$(readelf -W --dyn-syms "$file" | awk '$7 == "UND" && $8 != "" && $5 != "WEAK"')
  needed=$(readelf -W --dynamic "$file" | grep '(NEEDED)' || true)
  [ -z "$imports$needed" ] || die "$file needs $needed $imports"
done
highest=$(bash "$here/check_elf_deps.sh" --highest "$scratch/deb/usr/bin/ravodude-eval" "$scratch/deb/usr/lib/ravodude.so")

step "the manual page has examples, and each runs as shown"
gzip -dc "$scratch/deb/usr/share/man/man1/ravodude-eval.1.gz" >"$scratch/ravodude-eval.1"
sed -n '/^\.SH EXAMPLES/,/^\.SH [^E]/s/^\.B ravodude\\-eval//p' "$scratch/ravodude-eval.1" | sed 's/\\-/-/g' \
  >"$scratch/examples"
[ -s "$scratch/examples" ] || die "the manual page has no EXAMPLES section: $(grep '^\.SH' "$scratch/ravodude-eval.1")"
while IFS= read -r example_args; do
  sh -c "\"\$0\" $example_args" "$tar_prefix/bin/ravodude-eval" >"$scratch/example-output" 2>&1 ||
    die "ravodude-eval$example_args: status $?: $(cat "$scratch/example-output")"
  grep -q '^ *temperature_K' "$scratch/example-output" ||
    die "ravodude-eval$example_args printed no table: $(head -n 3 "$scratch/example-output")"
  ! grep '^ravodude-eval:' "$scratch/example-output" || die "ravodude-eval$example_args complained"
done <"$scratch/examples"

step "lintian finds no error and no warning in the Debian package"
lintian --fail-on error,warning "$packages/$deb" || die "lintian"

step "the Debian package's metadata"
info=$(dpkg-deb --info "$packages/$deb")
field() { dpkg-deb --field "$packages/$deb" "$1"; }
[ "$(field Package)" = ravodude ] || die "Package: $(field Package)"
[ "$(field Version)" = "$version" ] || die "Version: $(field Version)"
[ "$(field Architecture)" = "$arch" ] || die "Architecture: $(field Architecture)"
[ -n "$(field Maintainer)" ] || die "no Maintainer: $info"
[ "$(field Description | head -n 1)" = "$description" ] || die "Description: $(field Description)"
[ "$(field Depends)" = "libc6 (>= $highest), python3" ] ||
  die "Depends: $(field Depends), not the C library from $highest and Python 3"

step "Linux consumers of the tarball and of the Debian package, the build tree moved away"
moved_build=$(mktemp -d "$(dirname "$linux_build")/build-moved-away.XXXXXX")
rmdir "$moved_build"
mv "$linux_build" "$moved_build"
sh "$root/tests/consume_installed.sh" "$tar_prefix" "$root/tests/consumer" "${CC:-cc}"
sh "$root/tests/consume_installed.sh" "$scratch/deb/usr" "$root/tests/consumer" "${CC:-cc}"
"$tar_prefix/bin/ravodude-eval" >"$scratch/linux-table"
mv "$moved_build" "$linux_build"
moved_build=""

readobj=$(llvm_tool llvm-readobj)
clang=$(llvm_tool clang)
lld_link=$(llvm_tool lld-link)

step "the MSVC import library names exactly the five routines"
imports=$("$readobj" "$zip_dir/ravodude.lib" |
          awk '/^File: /{file=$2} /^Type: /{type=$2} /^Name type: /{how=$3}
               /^Symbol: __imp_/{print file, type, how, substr($2, 7)}' | LC_ALL=C sort)
want=$(printf 'ravodude.dll code name %s\n' "${routines[@]}")
[ "$imports" = "$want" ] || die "ravodude.lib imports:
$imports"

step "a consumer linked by lld-link against ravodude.lib, without a C runtime, under Wine"
"$clang" --target=x86_64-pc-windows-msvc -ffreestanding -O2 -Wall -Werror \
  -I "$zip_dir/include" -c "$here/msvc_consumer.c" -o "$scratch/msvc_consumer.obj"
"$lld_link" /nologo /entry:consumer_entry /subsystem:console /nodefaultlib \
  /out:"$zip_dir/msvc_consumer.exe" "$scratch/msvc_consumer.obj" "$zip_dir/ravodude.lib"
status=0
wine "$zip_dir/msvc_consumer.exe" || status=$?
[ "$status" -eq 0 ] || die "msvc_consumer.exe: status $status (1: wrong bits, 2: istat not set)"

step "a consumer linked by MinGW against ravodude.dll.a, under Wine"
x86_64-w64-mingw32-gcc -O2 -I "$zip_dir/include" "$root/tests/consumer/consumer.c" \
  "$zip_dir/ravodude.dll.a" -o "$zip_dir/mingw_consumer.exe"
wine "$zip_dir/mingw_consumer.exe"

step "ravodude-eval.exe prints the default table as the Linux tool does"
wine "$zip_dir/ravodude-eval.exe" | tr -d '\r' >"$scratch/windows-table"
grep -q '^temperature_K ' "$scratch/linux-table" || die "the Linux table has no header: $(cat "$scratch/linux-table")"
cmp -s "$scratch/linux-table" "$scratch/windows-table" ||
  die "the tables differ: $(diff "$scratch/linux-table" "$scratch/windows-table")"

step "the DLL and the EXE carry no link time"
for pe in "$zip_dir/ravodude.dll" "$zip_dir/ravodude-eval.exe"; do
  stamp=$(x86_64-w64-mingw32-objdump -p "$pe" | awk '/^Time\/Date/ && !seen {print; seen = 1}')
  case $stamp in
    *" 1970") ;;
    *) die "$pe: link time $stamp" ;;
  esac
done

step "the DLL's version resource"
x86_64-w64-mingw32-gcc -O2 "$here/version_info.c" -lversion -o "$scratch/version_info.exe"
wine "$scratch/version_info.exe" "$zip_dir/ravodude.dll" | tr -d '\r' >"$scratch/version"
cat >"$scratch/version.want" <<WANT
file version: $version.0
product version: $version.0
ProductName: ravodude
FileDescription: $description
FileVersion: $version
ProductVersion: $version
WANT
cmp -s "$scratch/version" "$scratch/version.want" ||
  die "version resource: $(diff "$scratch/version.want" "$scratch/version")"

"$here/check_wheels.sh" "$packages" "$linux_build"

echo "release packages: all checks passed"
