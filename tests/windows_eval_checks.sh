#!/bin/sh
# ravodude-eval.exe run under an emulator: the module's records go to
# standard error while standard output holds only the table, and a table that
# cannot be written gets one line and status 1.
# Usage: windows_eval_checks.sh EMULATOR RAVODUDE_EVAL_EXE
set -u
emulator=$1
tool=$2
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

run() { WINEDEBUG=-all $emulator "$tool" "$@"; }

run -t -5 -x 1 2 >"$dir/out" 2>"$dir/err"
status=$?
[ "$status" -eq 0 ] || fail "records: status $status: $(cat "$dir/err")"
[ "$(wc -l <"$dir/out")" -eq 2 ] || fail "the table is not two lines: $(cat "$dir/out")"
grep -q icomp "$dir/out" && fail "a record in the table: $(cat "$dir/out")"
printf ' icomp,ts=                     %d  -5.00000000000000     \r\n' 1 2 >"$dir/want"
cmp -s "$dir/err" "$dir/want" || fail "standard error is not the two records: $(od -c "$dir/err" | head -12)"

run --from 1 --to 1000 --points 1000 --csv >/dev/full 2>"$dir/err"
status=$?
[ "$status" -eq 1 ] || fail "full device: status $status, want 1"
[ "$(tr -d '\r' <"$dir/err")" = "ravodude-eval: cannot write the table: No space left on device" ] ||
  fail "full device: $(cat "$dir/err")"

if [ "$failures" -ne 0 ]; then
  echo "$failures failed"
  exit 1
fi
echo "windows ravodude-eval checks passed"
