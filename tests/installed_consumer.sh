#!/bin/sh
# Installs the build into a scratch prefix, runs the installed ravodude-eval,
# then builds and runs a consumer against it twice: through find_package and
# through pkg-config.
# Usage: installed_consumer.sh BUILD_DIR CONSUMER_SOURCE_DIR C_COMPILER
set -eu
build=$1
source=$2
cc=$3
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

cmake --install "$build" --prefix "$scratch/prefix" >/dev/null

# The installed tool finds the installed module by itself.
"$scratch/prefix/bin/ravodude-eval" --csv -x 1 | grep -q '^300,78.11000061035156,'

cmake -S "$source" -B "$scratch/cmake-build" -DCMAKE_PREFIX_PATH="$scratch/prefix" \
  -DCMAKE_C_COMPILER="$cc" >/dev/null
cmake --build "$scratch/cmake-build" >/dev/null
"$scratch/cmake-build/consumer"

pc_dir=$(dirname "$(find "$scratch/prefix" -name ravodude.pc)")
flags=$(PKG_CONFIG_PATH="$pc_dir" pkg-config --cflags --libs ravodude)
libdir=$(PKG_CONFIG_PATH="$pc_dir" pkg-config --variable=libdir ravodude)
module=$(PKG_CONFIG_PATH="$pc_dir" pkg-config --variable=module ravodude)
[ -f "$module" ] || { echo "pkg-config names a missing module: $module"; exit 1; }
# shellcheck disable=SC2086
"$cc" "$source/consumer.c" $flags -Wl,-rpath,"$libdir" -o "$scratch/pc-consumer"
"$scratch/pc-consumer"
