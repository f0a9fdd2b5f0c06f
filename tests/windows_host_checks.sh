#!/bin/sh
# The diagnostic records of the Windows module, run under an emulator:
# byte-exact records, a closed stdout, a full device (ending the process
# from the host's environment), concurrent writers, a full pipe in
# non-waiting mode.
# Usage: windows_host_checks.sh EMULATOR ISOTHERM_HOST_EXE
set -u
emulator=$1
host=$2
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

run() { WINEDEBUG=-all $emulator "$host" "$@"; }

# Three records, then the host's own (text-mode) line at its exit.
run records -5 >"$dir/out" 2>"$dir/err"
status=$?
[ "$status" -eq 0 ] || fail "records: status $status: $(cat "$dir/err")"
{
  for i in 1 2 3; do
    printf ' icomp,ts=                     %d  -5.00000000000000     \r\n' "$i"
  done
  printf 'host text\r\n'
} >"$dir/want"
cmp -s "$dir/out" "$dir/want" || fail "records differ: $(od -c "$dir/out" | head -12)"

run closed >"$dir/out" 2>"$dir/err"
status=$?
[ "$status" -eq 0 ] || fail "closed stdout: status $status: $(cat "$dir/err")"

run records -5 >/dev/full 2>"$dir/err"
status=$?
[ "$status" -eq 38 ] || fail "full device: status $status, want 38"
grep -qF "error during write, unit -1, file CONOUT$" "$dir/err" || fail "full device: no report: $(cat "$dir/err")"

# The process ends from the host's floating-point environment, before the
# call stores a result or istat.
run refused >/dev/full 2>"$dir/err"
status=$?
[ "$status" -eq 38 ] || fail "refused write: status $status, want 38"
grep -qF "at exit, the host's rounding, results and istat untouched" "$dir/err" ||
  fail "refused write: $(cat "$dir/err")"

run threads 8 100 >"$dir/out" 2>"$dir/err"
status=$?
[ "$status" -eq 0 ] || fail "threads: status $status: $(cat "$dir/err")"
size=$(wc -c <"$dir/out")
[ "$size" -eq $((58 * 8 * 100 * 3)) ] || fail "threads: $size bytes"
whole=$(grep -c -E '^ icomp,ts=                     [123]  -[1-8]\.00000000000000     '"$(printf '\r')"'$' "$dir/out")
[ "$whole" -eq $((8 * 100 * 3)) ] || fail "threads: $whole whole records"

# The host checks the records after the filler and the call's processor time.
run nowait >"$dir/out" 2>"$dir/err"
status=$?
[ "$status" -eq 0 ] || fail "non-waiting pipe: status $status: $(cat "$dir/err")"

if [ "$failures" -ne 0 ]; then
  echo "$failures failed"
  exit 1
fi
echo "windows diagnostic checks passed"
