#!/usr/bin/env bash
# Checks the release packages as a user meets them. SHA256SUMS must match.
# Each archive is unpacked into a fresh folder and must hold exactly its list
# of files, with no path of this source or build tree inside, the user README
# and the pages of docs/ made for the packages, whose links all lead to
# files of the package, and the licence; the README lists every file of the
# release and names no build tree. Linux, x86-64 and aarch64: the binaries
# need nothing but glibc 2.17, lintian finds nothing to warn of in the six
# Debian packages, whose metadata make Debian's split and name the C library
# their binaries need; the x86-64 tarball serves a consumer through
# find_package and pkg-config while the build tree is moved away, and every
# install recipe of docs/installing.md runs as given, in a throwaway root
# (check_recipes.sh), the Debian packages' among them; the manual page's
# examples run as shown, and so do model.md's commands that draw the curves.
# The aarch64 packages run under QEMU
# (check_aarch64.sh). Windows, under Wine: the MSVC import library names
# exactly the five routines and links a consumer with lld-link and no C
# runtime, the MinGW import library links another, ravodude-eval.exe prints
# what the Linux tool prints, the DLL's version resource carries the
# project's version, and the functions that the ZIP's folder matlab builds
# load the ZIP's DLL (matlab_module_probe.c). The Debian changelog holds CHANGELOG.md's releases
# (check_debian_changelog.py). Then the wheels (check_wheels.sh). The Octave
# package holds the tarballs' modules, the aarch64 one for aarch64; Octave,
# which runs here on x86-64 alone, installs it with pkg install into a
# private HOME and calls its functions, and builds the x86-64 tarball's
# folder for MATLAB with its build command and calls those
# (octave_functions.m).
# Usage: check_packages.sh PACKAGES_DIR LINUX_BUILD_DIR
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
packages=$(cd "$1" && pwd)
linux_build=$(cd "$2" && pwd)

version=$(sed -n 's/^version=//p' "$linux_build/project.txt")
description=$(sed -n 's/^description=//p' "$linux_build/project.txt")
mapfile -t routines <"$root/tests/data/routines.txt"

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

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
  mkdir -p "$(dirname "$2")"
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

# The Linux processors, as the tarballs and wheels name them and as Debian does.
processors=(x86_64 aarch64)
declare -A debian_arch=([x86_64]=amd64 [aarch64]=arm64)
debian_packages=(ravodude ravodude-dev python3-ravodude)
zip=ravodude-$version-windows-x86_64.zip
octave_package=ravodude-$version-octave.tar.gz
release=("$zip" "$octave_package")
for processor in "${processors[@]}"; do
  release+=("ravodude-$version-linux-$processor.tar.gz")
  for package in "${debian_packages[@]}"; do
    release+=("${package}_${version}_${debian_arch[$processor]}.deb")
  done
done
shopt -s nullglob
for platform in "manylinux_*_x86_64*" "manylinux_*_aarch64*" win_amd64; do
  # shellcheck disable=SC2206
  wheel=("$packages"/ravodude-"$version"-py3-none-$platform.whl)
  [ ${#wheel[@]} -eq 1 ] || die "not one wheel ravodude-$version-py3-none-$platform.whl: ${wheel[*]}"
  release+=("$(basename "${wheel[0]}")")
done
shopt -u nullglob

step "the release folder holds the ZIP, two tarballs, six Debian packages, three wheels, the Octave package and their checksums"
expect_files "$packages" "${release[@]}" SHA256SUMS
(cd "$packages" && sha256sum --quiet -c SHA256SUMS) || die "SHA256SUMS does not match"
for file in "${release[@]}"; do
  grep -q "  $file\$" "$packages/SHA256SUMS" || die "SHA256SUMS lacks $file"
done

step "each archive holds exactly its files"
pages=(docs/model.md docs/curves.png docs/curves.gp docs/exactness.md docs/floating-point.md docs/diagnostic-line.md
       docs/python.md docs/matlab-octave.md docs/ravodude-eval.md docs/installing.md docs/windows.md docs/speed.md
       docs/versioning.md CHANGELOG.md)
module_files=(bin/ravodude-eval lib/ravodude.so share/man/man1/ravodude-eval.1.gz
              share/bash-completion/completions/ravodude-eval)
development_files=(include/ravodude.h include/ravodude.f90
                   lib/cmake/ravodude/ravodudeConfig.cmake lib/cmake/ravodude/ravodudeConfigVersion.cmake
                   lib/cmake/ravodude/ravodudeTargets.cmake
                   lib/cmake/ravodude/ravodudeTargets-relwithdebinfo.cmake lib/pkgconfig/ravodude.pc)
python_files=(lib/python3/dist-packages/ravodude/__init__.py lib/python3/dist-packages/ravodude/_evaluate.py
              lib/python3/dist-packages/ravodude/_module.py lib/python3/dist-packages/ravodude/_module_path.py
              lib/python3/dist-packages/ravodude/_version.py lib/python3/dist-packages/ravodude/py.typed
              lib/python3/dist-packages/ravodude/native-libs/ravodude_arrays.so)
user_docs=(README.md "${pages[@]}")
# The gateway's sources and the help files, in the tarballs and the ZIP for
# MATLAB, in the Octave package for pkg install.
gateway_sources=(gateway.c module.c module.h ravodude_arrays.c ravodude_arrays.h)
mapfile -t help_files < <(cd "$root/matlab" && find +ravodude -name '*.m')
matlab_files=("${gateway_sources[@]}" build_ravodude.m "${help_files[@]}")
matlab_files=("${matlab_files[@]/#/matlab/}")
tarball_files=("${module_files[@]}" "${development_files[@]}" "${python_files[@]}" "${user_docs[@]}" LICENSE
               "${matlab_files[@]}")
declare -A deb_files=(
  [ravodude]="${module_files[*]} ${user_docs[*]/#/share/doc/ravodude/} share/doc/ravodude/copyright
              share/doc/ravodude/changelog.gz share/lintian/overrides/ravodude"
  [ravodude-dev]="${development_files[*]} share/doc/ravodude-dev share/lintian/overrides/ravodude-dev"
  [python3-ravodude]="${python_files[*]} share/doc/python3-ravodude share/lintian/overrides/python3-ravodude"
)
windows_files=(ravodude.dll ravodude.def ravodude.lib ravodude.dll.a include/ravodude.h
               include/ravodude.f90 ravodude-eval.exe "${user_docs[@]}" LICENSE "${matlab_files[@]}")
zip_dir=$scratch/zip/ravodude-$version-windows-x86_64
unpack "$packages/$zip" "$scratch/zip"
expect_files "$scratch/zip" "${windows_files[@]/#/ravodude-$version-windows-x86_64/}"
doc_folders=("$zip_dir")
for processor in "${processors[@]}"; do
  name=ravodude-$version-linux-$processor
  unpack "$packages/$name.tar.gz" "$scratch/tarball-$processor"
  expect_files "$scratch/tarball-$processor" "${tarball_files[@]/#/$name/}"
  doc_folders+=("$scratch/tarball-$processor/$name")
  arch=${debian_arch[$processor]}
  for package in "${debian_packages[@]}"; do
    unpack "$packages/${package}_${version}_$arch.deb" "$scratch/deb-$arch/$package"
    # shellcheck disable=SC2206
    files=(${deb_files[$package]})
    expect_files "$scratch/deb-$arch/$package" "${files[@]/#/usr/}"
  done
  for package in ravodude-dev python3-ravodude; do
    [ "$(readlink "$scratch/deb-$arch/$package/usr/share/doc/$package")" = ravodude ] ||
      die "${package}_$arch: usr/share/doc/$package does not lead to ravodude's folder"
  done
  doc_folders+=("$scratch/deb-$arch/ravodude/usr/share/doc/ravodude")
done
tar_prefix=$scratch/tarball-x86_64/ravodude-$version-linux-x86_64
# The Octave package: the gateway's sources, the header, the help files and
# each Linux processor's module.
octave_files=(COPYING DESCRIPTION src/Makefile "${gateway_sources[@]/#/src/}" src/ravodude.h
              "${help_files[@]/#/inst/}")
for processor in "${processors[@]}"; do
  octave_files+=("inst/lib/$processor/ravodude.so")
done
octave_dir=$scratch/octave/ravodude-$version
unpack "$packages/$octave_package" "$scratch/octave"
expect_files "$scratch/octave" "${octave_files[@]/#/ravodude-$version/}"

step "no package names this source tree, nor the build tree or its sources"
build_source=$(sed -n 's/^CMAKE_HOME_DIRECTORY:INTERNAL=//p' "$linux_build/CMakeCache.txt")
[ -n "$build_source" ] || die "$linux_build/CMakeCache.txt names no source tree"
if grep -rlF -e "$root/" -e "$build_source/" -e "$linux_build/" "$scratch"; then
  die "the files above name $root, $build_source or $linux_build"
fi

step "each package holds the user README and the pages made for it, their links all inside it, and the licence"
(cd "$linux_build/packaging" && sha256sum "${user_docs[@]}") >"$scratch/user-docs"
for folder in "${doc_folders[@]}"; do
  (cd "$folder" && sha256sum --quiet -c "$scratch/user-docs") ||
    die "$folder: the files above are not those made for the packages"
done
# shellcheck disable=SC2046
/usr/bin/python3 "$root/tests/check_doc_links.py" $(for folder in "${doc_folders[@]}"; do
                                             printf "$folder/%s\n" "${user_docs[@]}" | grep '\.md$'
                                           done) >"$scratch/links" || die "$(cat "$scratch/links")"
user_readme=$linux_build/packaging/README.md
if grep -n '<!--\|build/' "$user_readme"; then die "the user README has comments or paths of a build tree"; fi
for file in "${release[@]}"; do
  grep -qF "\`$file\`" "$user_readme" || die "the user README's table lacks $file"
done
if grep -n '](' "$linux_build/packaging/description.md"; then die "the wheels' description has links"; fi
for license in "$zip_dir/LICENSE" "$scratch"/tarball-*/*/LICENSE; do
  cmp -s "$license" "$root/LICENSE" || die "$license is not LICENSE"
done
# The copyright file's licence text, unindented, is LICENSE's.
for arch in "${debian_arch[@]}"; do
  copyright=$scratch/deb-$arch/ravodude/usr/share/doc/ravodude/copyright
  sed -n '/^License: Expat$/,$p' "$copyright" | tail -n +2 | sed -e 's/^ //' -e 's/^\.$//' >"$scratch/copyright-terms"
  tail -n +5 "$root/LICENSE" | cmp -s - "$scratch/copyright-terms" ||
    die "the copyright file's terms differ from LICENSE: $(tail -n +5 "$root/LICENSE" | diff - "$scratch/copyright-terms")"
  grep -qx "Copyright: $(sed -n 's/^Copyright (c) //p' "$root/LICENSE")" "$copyright" ||
    die "the copyright file does not name LICENSE's holders"
done

step "the Debian changelog holds CHANGELOG.md's releases"
for arch in "${debian_arch[@]}"; do
  gzip -dc "$scratch/deb-$arch/ravodude/usr/share/doc/ravodude/changelog.gz" >"$scratch/changelog-$arch"
  /usr/bin/python3 "$here/check_debian_changelog.py" "$root/CHANGELOG.md" "$scratch/changelog-$arch" ||
    die "ravodude_$arch.deb: the changelog is not CHANGELOG.md's"
done

step "the Linux binaries need nothing newer than glibc 2.17"
declare -A highest
for processor in "${processors[@]}"; do
  tarball=$scratch/tarball-$processor/ravodude-$version-linux-$processor
  deb=$scratch/deb-${debian_arch[$processor]}/ravodude/usr
  bash "$here/check_elf_deps.sh" "$tarball/bin/ravodude-eval" "$tarball/lib/ravodude.so" \
    "$deb/bin/ravodude-eval" "$deb/lib/ravodude.so"
  highest[$processor]=$(bash "$here/check_elf_deps.sh" --highest "$deb/bin/ravodude-eval" "$deb/lib/ravodude.so")
done
# The Python package's array loop needs no library at all on x86-64, so no
# glibc either; on aarch64 the C library's memcpy.
array_loop=lib/python3/dist-packages/ravodude/native-libs/ravodude_arrays.so
for file in "$tar_prefix/$array_loop" "$scratch/deb-amd64/python3-ravodude/usr/$array_loop"; do
  imports=$(readelf -W --dyn-syms "$file" | awk '$7 == "UND" && $8 != "" && $5 != "WEAK"')
  needed=$(readelf -W --dynamic "$file" | grep '(NEEDED)' || true)
  [ -z "$imports$needed" ] || die "$file needs $needed $imports"
done
bash "$here/check_elf_deps.sh" "$scratch/tarball-aarch64/ravodude-$version-linux-aarch64/$array_loop" \
  "$scratch/deb-arm64/python3-ravodude/usr/$array_loop"
for processor in "${processors[@]}"; do
  echo "newest glibc symbol version, $processor: GLIBC_${highest[$processor]}"
done

step "the manual page has examples, and each runs as shown; it is the same on both processors"
gzip -dc "$scratch/deb-amd64/ravodude/usr/share/man/man1/ravodude-eval.1.gz" >"$scratch/ravodude-eval.1"
cmp -s "$scratch"/deb-{amd64,arm64}/ravodude/usr/share/man/man1/ravodude-eval.1.gz ||
  die "the manual pages of the two processors differ"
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

step "the plot's commands in the packaged model.md draw the curves from the tarball's own files"
sed -n '/^<!-- plot -->$/,/^```$/p' "$tar_prefix/docs/model.md" | sed '1,2d;$d' >"$scratch/plot.sh"
grep -q '^gnuplot ' "$scratch/plot.sh" || die "the packaged model.md has no plot commands: $(cat "$scratch/plot.sh")"
mkdir "$scratch/plot"
(cd "$scratch/plot" && PATH="$tar_prefix/bin:$PATH" docs="$tar_prefix/docs" sh -e ../plot.sh) >"$scratch/plot.log" 2>&1 ||
  die "the plot's commands: $(cat "$scratch/plot.log")"
[ "$(head -c 8 "$scratch/plot/curves.png" | od -An -tx1 | tr -d ' ')" = 89504e470d0a1a0a ] ||
  die "the plot's commands wrote no PNG: $(cat "$scratch/plot.log")"

step "the Debian packages' metadata: Debian's split"
for processor in "${processors[@]}"; do
  arch=${debian_arch[$processor]}
  for package in "${debian_packages[@]}"; do
    deb=$packages/${package}_${version}_$arch.deb
    # The control file read once: a field's first line by its name.
    declare -A control=()
    while IFS= read -r line; do
      case $line in
        " "*) ;;
        *:*) control[${line%%:*}]=${line#*: } ;;
      esac
    done < <(dpkg-deb --field "$deb")
    field() { echo "${control[$1]:-}"; }
    [ "$(field Package)" = "$package" ] || die "$deb: Package: $(field Package)"
    [ "$(field Version)" = "$version" ] || die "$deb: Version: $(field Version)"
    [ "$(field Architecture)" = "$arch" ] || die "$deb: Architecture: $(field Architecture)"
    [ -n "$(field Maintainer)" ] || die "$deb: no Maintainer: $(dpkg-deb --info "$deb")"
    case $package in
      ravodude)
        summary=$description recommends="" source=""
        depends="libc6 (>= ${highest[$processor]})"
        [ "$(field Multi-Arch)" = no ] || die "$deb: Multi-Arch: $(field Multi-Arch), not no: both processors' packages hold usr/lib/ravodude.so" ;;
      ravodude-dev)
        summary="$description - development files" recommends="" source=ravodude
        depends="ravodude (= $version)" ;;
      python3-ravodude)
        summary="$description - Python 3 package" recommends=python3-numpy source=ravodude
        depends="ravodude (= $version), python3"
        loop_glibc=$(bash "$here/check_elf_deps.sh" --highest "$scratch/deb-$arch/$package/usr/$array_loop")
        [ -z "$loop_glibc" ] || depends="libc6 (>= $loop_glibc), $depends" ;;
    esac
    [ "$(field Description)" = "$summary" ] || die "$deb: Description: $(field Description)"
    [ "$(field Depends)" = "$depends" ] || die "$deb: Depends: $(field Depends), not $depends"
    [ "$(field Recommends)" = "$recommends" ] || die "$deb: Recommends: $(field Recommends), not $recommends"
    [ "$(field Source)" = "$source" ] || die "$deb: Source: $(field Source), not $source"
  done
done

"$tar_prefix/bin/ravodude-eval" >"$scratch/linux-table"

# A command that sees an empty folder where the build tree is, in a mount
# namespace of its own: whatever the packages need must be in them.
without_build_tree() {  # command...
  unshare --mount sh -c 'mount -t tmpfs hidden "$0" && exec "$@"' "$linux_build" "$@"
}

# The checks below are independent of each other, and each mostly runs one
# process at a time: they run side by side, each with a log of its own,
# shown in turn.
groups=()
group() {  # name, command...
  (set -e; "${@:2}") >"$scratch/group.$1" 2>&1 &
  groups+=("$1:$!")
}

debian_lintian() {
  step "lintian finds no error and no warning in the Debian packages"
  lintian --fail-on error,warning "$packages"/*.deb 2>"$scratch/lintian-errors" ||
    die "lintian: $(cat "$scratch/lintian-errors")"
}
group lintian debian_lintian

aarch64_packages() {
  step "the aarch64 packages under QEMU"
  bash "$here/check_aarch64.sh" "$packages" "$version"
}
group aarch64 aarch64_packages

linux_consumers() {
  step "a consumer of the x86-64 tarball, and every install recipe, where the build tree is hidden"
  without_build_tree sh "$root/tests/consume_installed.sh" "$tar_prefix" "$root/tests/consumer" "${CC:-cc}"
  bash "$here/check_recipes.sh" "$packages" "$version" "$linux_build"
}
group linux linux_consumers

windows_package() {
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

  step "the functions that the ZIP's folder matlab builds load the ZIP's DLL, under Wine"
  x86_64-w64-mingw32-gcc -O2 -std=c11 -Wall -Werror -DRAVODUDE_MODULE_UP=2 -I "$zip_dir/matlab" \
    -I "$zip_dir/include" "$here/matlab_module_probe.c" "$zip_dir/matlab/module.c" \
    -o "$zip_dir/matlab/+ravodude/probe.exe"
  wine "$zip_dir/matlab/+ravodude/probe.exe"
}

windows_and_wheels() {
  windows_package
  "$here/check_wheels.sh" "$packages" "$linux_build"
}
group windows windows_and_wheels

octave_functions() {
  step "the Octave package holds the tarballs' modules; the aarch64 one is for aarch64"
  for processor in "${processors[@]}"; do
    cmp -s "$octave_dir/inst/lib/$processor/ravodude.so" \
      "$scratch/tarball-$processor/ravodude-$version-linux-$processor/lib/ravodude.so" ||
      die "the Octave package's $processor module is not the $processor tarball's"
  done
  machine=$(readelf -h "$octave_dir/inst/lib/aarch64/ravodude.so" | sed -n 's/^ *Machine: *//p')
  [ "$machine" = AArch64 ] || die "the Octave package's aarch64 module is for $machine"

  # Octave runs here on x86-64 only: the aarch64 module is checked above, not run.
  step "pkg install of the Octave package into a private HOME, pkg load, the published values and 10^6 states;" \
    "the x86-64 tarball's folder for MATLAB built by its build_ravodude.m, with a stand-in for MATLAB's mex"
  command -v octave-cli >/dev/null || die "no octave-cli (Debian packages octave, octave-dev)"
  mkdir "$scratch/octave-home"
  # A tarball of its own, which the build writes into.
  unpack "$packages/ravodude-$version-linux-x86_64.tar.gz" "$scratch/matlab-build"
  # Octave 7.3 writes an error about an exception on every exit, and exits 0.
  env -u XDG_DATA_HOME -u XDG_CONFIG_HOME HOME="$scratch/octave-home" octave-cli --norc --quiet \
    "$here/octave_functions.m" "$packages/$octave_package" "$scratch/matlab-build/ravodude-$version-linux-x86_64/matlab" \
    "$root/tests/data/published_values.csv" "$root/tests/octave" 2>"$scratch/octave-errors" ||
    die "the Octave checks, status $?: $(cat "$scratch/octave-errors")"
}
group octave octave_functions

failed=""
for entry in "${groups[@]}"; do
  status=0
  wait "${entry#*:}" || status=$?
  cat "$scratch/group.${entry%%:*}"
  [ "$status" -eq 0 ] || failed="$failed ${entry%%:*}"
done
[ -z "$failed" ] || die "failed:$failed"
echo "release packages: all checks passed"
