#!/bin/sh
# shellcheck disable=SC2086 # the emulator is a command with its arguments
# Uses an installed ravodude as a user does: runs the installed ravodude-eval,
# then builds and runs a consumer against the installation twice, through
# find_package and through pkg-config. For an installation of another
# processor, the compiler is a cross compiler, the programs run under the
# emulator given, and CMake takes the arguments given (its toolchain file).
# Usage: consume_installed.sh PREFIX CONSUMER_SOURCE_DIR C_COMPILER [EMULATOR [CMAKE_ARGUMENT...]]
set -eu
prefix=$1
source=$2
cc=$3
emulator=${4:-}
if [ $# -ge 4 ]; then shift 4; else set --; fi
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

# The installed tool finds the installed module by itself.
$emulator "$prefix/bin/ravodude-eval" --csv -x 1 | grep -q '^300,78.11000061035156,'

cmake -S "$source" -B "$scratch/cmake-build" -DCMAKE_PREFIX_PATH="$prefix" \
  -DCMAKE_C_COMPILER="$cc" "$@" >/dev/null
cmake --build "$scratch/cmake-build" >/dev/null
$emulator "$scratch/cmake-build/consumer"

pc_dir=$(dirname "$(find "$prefix" -name ravodude.pc)")
flags=$(PKG_CONFIG_PATH="$pc_dir" pkg-config --cflags --libs ravodude)
libdir=$(PKG_CONFIG_PATH="$pc_dir" pkg-config --variable=libdir ravodude)
module=$(PKG_CONFIG_PATH="$pc_dir" pkg-config --variable=module ravodude)
[ -f "$module" ] || { echo "pkg-config names a missing module: $module"; exit 1; }
"$cc" "$source/consumer.c" $flags -Wl,-rpath,"$libdir" -o "$scratch/pc-consumer"
$emulator "$scratch/pc-consumer"
