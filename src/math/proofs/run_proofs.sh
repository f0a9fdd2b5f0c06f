#!/bin/sh
# Runs every proof script here against the constants of the sources they
# prove: each *.g with Gappa, each *.sollya with Sollya, the constants taken
# from the headers by constants.py. Fails when a proof fails, warns, or
# proves nothing. A script that names a change to itself in a line
#   # must fail with: OLD -> NEW     (// for Sollya)
# must fail with OLD replaced by NEW: that shows its bound is not loose
# enough to pass vacuously. A line
#   # the code states: NAME = VALUE
# requires the sources to define the constant NAME as VALUE, the bound the
# script proves. Lines
#   # with fused multiply-add: OLD -> NEW
# describe, all applied together, the script's variant for the code compiled
# with fused multiply-add, which must be proved too; each must change the
# script.
#
# A line
#   # gappa without automatic dichotomy
# runs Gappa with -Eno-auto-dichotomy for the script, its variant and its
# changes that must fail: a script that is proved without Gappa splitting
# intervals on its own then fails in seconds where its bound is wrong,
# instead of splitting for a minute first.
#
# A Gappa script proved in steps, each on variables of its own, supposes of
# one step's inputs what an earlier step concludes of its results. A line
#   # step hand-off: FROM... -> TO...
# requires every hypothesis of the script's goal about a variable TO to be,
# with TO replaced by each FROM in turn, among the goal's conclusions: what
# the step supposes of TO is what was proved of each FROM.
#
# The constants come from the constants.py beside the scripts. Gappa takes
# only literals as interval bounds and @FIX exponents: a prelude line
#   # literal: NAME = VALUE;
# puts VALUE for the word NAME in the script's text, after the changes above.
#
#   run_proofs.sh [--in DIRECTORY] [--sources DIRECTORY] [SCRIPT...]
# The scripts are those in the directory of --in, by default this one; the
# sources default to its parent directory, the scripts to every *.g and
# *.sollya there; a script is named by its file name, so that each can be a
# test of its own and the tests can run side by side.
set -eu
here=$(cd "$(dirname "$0")" && pwd)
if [ "${1:-}" = --in ]; then
  here=$(cd "$2" && pwd)
  shift 2
fi
src=$here/..
if [ "${1:-}" = --sources ]; then
  src=$2
  shift 2
fi
if [ $# -eq 0 ]; then
  # Only the scripts there are: a kind with none is not run, nor its prelude
  # made (the windows' constants.py makes none for Sollya).
  for script in "$here"/*.g "$here"/*.sollya; do
    if [ -f "$script" ]; then set -- "$@" "$script"; fi
  done
  [ $# -gt 0 ] || { echo "no proof script in $here" >&2; exit 2; }
else
  for name; do
    shift
    case $name in
      */* | *[!A-Za-z0-9_.-]*) echo "not a proof script here: $name" >&2; exit 2 ;;
      *.g | *.sollya) ;;
      *) echo "not a proof script (*.g, *.sollya): $name" >&2; exit 2 ;;
    esac
    [ -f "$here/$name" ] || { echo "no proof script $name here" >&2; exit 2; }
    set -- "$@" "$here/$name"
  done
fi
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
failed=0

python3 "$here/constants.py" gappa "$src" >"$tmp/prelude.g"
case " $* " in *.sollya\ *) python3 "$here/constants.py" sollya "$src" >"$tmp/prelude.sollya" ;; esac
sed -nE 's@^# literal: ([A-Za-z_][A-Za-z0-9_]*) = (.*);$@s/\\<\1\\>/\2/g@p' "$tmp/prelude.g" >"$tmp/literals.sed"

run() {  # kind, script file; prints the prover's output to $tmp/out
  if [ "$1" = gappa ]; then
    sed -f "$tmp/literals.sed" "$2" >"$tmp/script.g"
    # Only the constants the script names: Gappa is slower with more.
    grep -oE "[A-Za-z_][A-Za-z0-9_]*" "$tmp/script.g" | sort -u >"$tmp/names"
    awk 'NR == FNR { used[$1] = 1; next } used[$1]' "$tmp/names" "$tmp/prelude.g" >"$tmp/in.g"
    cat "$tmp/script.g" >>"$tmp/in.g"
    options=
    ! grep -qx "# gappa without automatic dichotomy" "$2" || options=-Eno-auto-dichotomy
    gappa $options "$tmp/in.g" >"$tmp/out" 2>&1
  else
    cat "$tmp/prelude.sollya" "$2" >"$tmp/in.sollya"
    sollya "$tmp/in.sollya" >"$tmp/out" 2>&1 </dev/null && ! grep -q "^FAILED" "$tmp/out"
  fi
}

passes() {  # kind, script: proved, cleanly
  run "$1" "$2" || return 1
  # Gappa notes two names for one value ("renaming identifier"); any other
  # warning, such as a hint that is not an identity, fails the proof.
  ! grep -E "^(Warning|Error)" "$tmp/out" | grep -qv "^Warning: renaming identifier" || return 1
  [ "$1" = gappa ] || grep -q "^proved:" "$tmp/out"
}

prove() {  # kind, script, label: reports the prover's verdict and output
  if passes "$1" "$2"; then
    echo "proved  $3 ($(($(date +%s) - start)) s)"
    grep -v "^Warning: renaming identifier" "$tmp/out" | sed 's/^/    /' || true
  else
    echo "FAILED  $3"
    sed 's/^/    /' "$tmp/out"
    return 1
  fi
}

# Checks the script's step hand-off lines against its goal (see above).
check_hand_offs() {  # script
  grep -q "^# step hand-off: " "$1" || return 0
  python3 - "$1" <<'PYTHON'
import re, sys
text = open(sys.argv[1]).read()
hand_offs = re.findall(r"^# step hand-off: (.+) -> (.+)$", text, re.M)
if len(hand_offs) != len(re.findall(r"^# step hand-off: ", text, re.M)):
    sys.exit(f"FAILED  {sys.argv[1].rsplit('/', 1)[-1]}: a step hand-off line without FROM -> TO")
goal = re.search(r"^\{\n(.*?)^\s*->\s*$(.*?)^\}", text, re.M | re.S)
if not goal:
    sys.exit(f"FAILED  {sys.argv[1].rsplit('/', 1)[-1]}: step hand-off lines but no goal")
def atoms(part):
    return {" ".join(a.split()) for a in part.split("/\\") if a.strip()}
supposed, concluded = atoms(goal.group(1)), atoms(goal.group(2))
missing = []
for sources, targets in hand_offs:
    for target in targets.split():
        word = re.compile(rf"\b{re.escape(target)}\b")
        about = [a for a in supposed if word.search(a)]
        if not about:
            missing.append(f"nothing supposed of {target}")
        for atom in about:
            for source in sources.split():
                if word.sub(source, atom) not in concluded:
                    missing.append(f"{target} supposes {atom}, not proved of {source}")
for m in missing:
    print(f"FAILED  {sys.argv[1].rsplit('/', 1)[-1]}: step hand-off: {m}")
sys.exit(1 if missing else 0)
PYTHON
}

for script; do
  name=$(basename "$script")
  case $name in *.g) kind=gappa ;; *) kind=sollya ;; esac
  start=$(date +%s)
  stated=$(grep -E "^(#|//) the code states: " "$script" | sed -E 's@^(#|//) the code states: @@') || true
  if [ -n "$stated" ] && ! grep -qxF -e "$stated;" -e "# literal: $stated;" "$tmp/prelude.g"; then
    echo "FAILED  $name: the sources do not state $stated"
    failed=1
    continue
  fi
  check_hand_offs "$script" || { failed=1; continue; }
  prove $kind "$script" "$name" || { failed=1; continue; }
  variant=$(grep -E "^(#|//) with fused multiply-add: " "$script" | sed -E 's@^(#|//) with fused multiply-add: @@') || true
  if [ -n "$variant" ]; then
    cp "$script" "$tmp/variant.$kind"
    if ! printf '%s\n' "$variant" | while IFS= read -r change; do
      old=${change%% -> *} new=${change#* -> }
      sed "s@$old@$new@g" "$tmp/variant.$kind" >"$tmp/variant.next"
      if cmp -s "$tmp/variant.$kind" "$tmp/variant.next"; then
        echo "FAILED  $name: with fused multiply-add, $old changes nothing"
        exit 1
      fi
      mv "$tmp/variant.next" "$tmp/variant.$kind"
    done; then
      failed=1
      continue
    fi
    prove $kind "$tmp/variant.$kind" "$name with fused multiply-add" || failed=1
  fi
  grep -E "^(#|//) must fail with: " "$script" | sed -E 's@^(#|//) must fail with: @@' | while IFS= read -r change; do
    old=${change%% -> *} new=${change#* -> }
    sed "s@$old@$new@g" "$script" >"$tmp/tightened.$kind"
    if passes $kind "$tmp/tightened.$kind"; then
      echo "FAILED  $name still passes with $old -> $new"
      exit 1
    fi
    echo "        and fails with $old -> $new, as it must"
  done || failed=1
done
exit $failed
