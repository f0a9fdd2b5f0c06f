#!/bin/sh
# ravodude-eval.exe run under an emulator: the module's records go to
# standard error while standard output holds only the table, a table that
# cannot be written gets one line and status 1, and a closed pipe ends it
# quietly with status 1. Stops at the first failure.
# Usage: windows_eval_checks.sh EMULATOR RAVODUDE_EVAL_EXE
set -u
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
fail() {
  echo "FAIL: $*"
  exit 1
}

WINEDEBUG=-all $1 "$2" -t -5 -x 1 2 --write-records >"$out/table" 2>"$out/stderr" ||
  fail "records: status $?: $(cat "$out/stderr")"
[ "$(wc -l <"$out/table")" -eq 2 ] || fail "the table is not two lines: $(cat "$out/table")"
! grep -q icomp "$out/table" || fail "a record in the table: $(cat "$out/table")"
# The warning, then the module's records, byte for byte.
[ "$(head -n 1 "$out/stderr" | tr -d '\r')" = "ravodude-eval: warning: a temperature of -5 K, at or below zero, where the formulas give no physical values" ] ||
  fail "no warning first: $(head -n 1 "$out/stderr")"
tail -n +2 "$out/stderr" >"$out/records"
printf ' icomp,ts=                     %d  -5.00000000000000     \r\n' 1 2 >"$out/want"
cmp -s "$out/records" "$out/want" || fail "standard error is not the two records: $(od -c "$out/records" | head -12)"

WINEDEBUG=-all $1 "$2" --from 10 --to 1009 --points 1000 --csv >/dev/full 2>"$out/error"
status=$?
[ "$status" -eq 1 ] || fail "full device: status $status, want 1"
[ "$(tr -d '\r' <"$out/error")" = "ravodude-eval: cannot write the table: No space left on device" ] ||
  fail "full device: $(cat "$out/error")"
# A reader that goes away ends the program quietly, with status 1.
{
  WINEDEBUG=-all $1 "$2" --from 10 --to 100009 --points 100000 --csv 2>"$out/error"
  echo $? >"$out/status"
} | head -n 1 >/dev/null
[ "$(cat "$out/status")" -eq 1 ] || fail "closed pipe: status $(cat "$out/status"), want 1"
[ ! -s "$out/error" ] || fail "closed pipe: $(cat "$out/error")"
echo "windows ravodude-eval checks passed"
