#!/bin/sh
# A configure without GoogleTest and Google Benchmark still builds the module
# and ravodude-eval, and says in one line each what it leaves out.
# Usage: configure_minimal.sh SOURCE_DIR SCRATCH_BUILD_DIR C_COMPILER CXX_COMPILER
set -eu
source_dir=$1 build_dir=$2
rm -rf "$build_dir"
out=$(cmake -S "$source_dir" -B "$build_dir" -DCMAKE_BUILD_TYPE=Debug \
        -DCMAKE_C_COMPILER="$3" -DCMAKE_CXX_COMPILER="$4" \
        -DRAVODUDE_BUILD_TESTS=ON -DRAVODUDE_BUILD_TOOLS=ON -DRAVODUDE_BUILD_BENCHMARKS=ON \
        -DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON -DCMAKE_DISABLE_FIND_PACKAGE_benchmark=ON)
status=0
for line in "GoogleTest not found: the tests are not built" \
            "Google Benchmark not found: the benchmarks are not built"; do
  count=$(printf '%s\n' "$out" | grep -cxF -- "-- $line" || true)
  if [ "$count" != 1 ]; then
    echo "FAIL: the configure printed \"$line\" $count times"
    status=1
  fi
done
[ $status -eq 0 ] || { printf '%s\n' "$out"; exit 1; }
cmake --build "$build_dir" --parallel 2 >/dev/null
for built in ravodude.so ravodude-eval python/ravodude/__init__.py; do
  [ -f "$build_dir/$built" ] || { echo "FAIL: no $built"; exit 1; }
done
for skipped in module_tests ravodude_bench; do
  [ ! -e "$build_dir/$skipped" ] || { echo "FAIL: $skipped was built"; exit 1; }
done
rm -rf "$build_dir"
echo "without GoogleTest and Google Benchmark: the module and ravodude-eval are built, the rest left out"
