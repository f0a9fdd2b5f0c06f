#!/bin/sh
# The proof driver on folders of its own making, with one-line proofs: with no
# script named it runs every script of the folder, Gappa's and Sollya's, and
# only the kinds present (the windows' constants.py, like the one here,
# makes no prelude for Sollya); a false script fails the run; a folder
# without scripts, and a name that is not a script of the folder, are
# refused.
# Usage: proof_driver_checks.sh RUN_PROOFS_SH
set -eu
driver=$1
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
status=0

folder() {  # name, the kinds its constants.py makes a prelude for, scripts...
  dir=$tmp/$1 kinds=$2
  shift 2
  mkdir "$dir"
  cat >"$dir/constants.py" <<PYTHON
import sys
if sys.argv[1] not in "$kinds".split():
    sys.exit("constants.py: no prelude for " + sys.argv[1])
print("one = 1;")
PYTHON
  for script; do
    case $script in
      true.g) printf '{ one in [1, 1] }\n' ;;
      false.g) printf '{ one in [2, 2] }\n' ;;
      true.sollya) printf 'if one == 1 then print("proved: one is 1") else print("FAILED: one is 1");\nquit;\n' ;;
    esac >"$dir/$script"
  done
  echo "not a script" >"$dir/README.md"
}

expect() {  # status, output pattern (grep -E), what; then the driver's arguments
  want=$1 pattern=$2 what=$3
  shift 3
  got=0
  out=$(sh "$driver" "$@" 2>&1) || got=$?
  if [ "$got" != "$want" ] || ! printf '%s\n' "$out" | tr '\n' ' ' | grep -qE -- "$pattern"; then
    printf 'FAIL: %s: status %s, not %s, or no match for %s in:\n%s\n' "$what" "$got" "$want" "$pattern" "$out"
    status=1
  fi
}

folder both "gappa sollya" true.g true.sollya
folder gappa_only gappa true.g
folder with_false gappa true.g false.g
folder none "gappa sollya"

expect 0 "proved  true.g .*proved  true.sollya " "a folder of both kinds" --in "$tmp/both"
expect 0 "^proved  true.g \([0-9]+ s\) *$" "a folder of Gappa scripts only" --in "$tmp/gappa_only"
expect 1 "FAILED  false.g .*proved  true.g " "a false script among others" --in "$tmp/with_false"
expect 2 "no proof script in " "a folder without scripts" --in "$tmp/none"
for name in README.md constants.py missing.g ../both/true.g; do
  expect 2 "^(not a proof script|no proof script).*$name" "the name $name" --in "$tmp/gappa_only" "$name"
done
expect 0 "^proved  true.sollya \([0-9]+ s\) +proved: one is 1 *$" "a script named" --in "$tmp/both" true.sollya

[ $status -ne 0 ] || echo "the driver runs a folder's scripts, of each kind there, and refuses names of no script there"
exit $status
