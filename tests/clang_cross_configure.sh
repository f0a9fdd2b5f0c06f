#!/bin/sh
# A Clang that ignores the exception flags for a processor (clang 14 for
# aarch64 warns that it does) must stop the configuration for it with a
# message that says so; one that honours them must configure.
# Usage: clang_cross_configure.sh SOURCE_DIR SCRATCH_BUILD_DIR C_COMPILER CXX_COMPILER TARGET PROCESSOR
set -eu
source_dir=$1 build_dir=$2 cc=$3 cxx=$4 target=$5 processor=$6
rm -rf "$build_dir"
mkdir -p "$build_dir"
echo 'double ratio(double a, double b) { return a / b; }' >"$build_dir/probe.cpp"
if "$cxx" --target="$target" -ffp-exception-behavior=strict -Werror=unsupported-floating-point-opt \
     -c "$build_dir/probe.cpp" -o "$build_dir/probe.o" 2>/dev/null; then
  expected="configured"
else
  expected="refused"
fi
if out=$(cmake -S "$source_dir" -B "$build_dir/tree" -DCMAKE_SYSTEM_NAME=Linux \
           -DCMAKE_SYSTEM_PROCESSOR="$processor" -DCMAKE_C_COMPILER="$cc" -DCMAKE_CXX_COMPILER="$cxx" \
           -DCMAKE_C_COMPILER_TARGET="$target" -DCMAKE_CXX_COMPILER_TARGET="$target" \
           -DRAVODUDE_BUILD_TESTS=OFF -DRAVODUDE_BUILD_TOOLS=OFF -DRAVODUDE_BUILD_BENCHMARKS=OFF \
           -DRAVODUDE_BUILD_EXAMPLES=OFF 2>&1); then
  got="configured"
else
  got="refused"
  printf '%s\n' "$out" | tr -s ' \n' ' ' |
    grep -q "ignores -ffp-exception-behavior=strict for $processor" || got="failed otherwise"
fi
rm -rf "$build_dir"
if [ "$got" != "$expected" ]; then
  printf '%s\n' "$out"
  echo "FAIL: $cxx for $target: expected the configuration $expected, but it $got"
  exit 1
fi
echo "$cxx for $target: $got, as it must be"
