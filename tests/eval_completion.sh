#!/bin/bash
# The bash completion of ravodude-eval against the program itself: its long
# options, the names --property takes, file names after --states, and
# nothing where a number is due.
# Usage: eval_completion.sh COMPLETION_SCRIPT RAVODUDE_EVAL SCRATCH_DIR
set -u
# shellcheck source=/dev/null
source "$1"
tool=$2
scratch=$3
failed=0

# expect WANT WORDS...: completing the last word gives WANT, the candidates
# one per line.
expect() {
  local want=$1
  shift
  COMP_WORDS=("$tool" "$@")
  COMP_CWORD=$#
  _ravodude_eval
  local got
  got=$(printf '%s\n' "${COMPREPLY[@]}")
  [ "${#COMPREPLY[@]}" -eq 0 ] && got=
  if [ "$got" != "$want" ]; then
    echo "completing ravodude-eval $*: got [$got], want [$want]"
    failed=1
  fi
}

mkdir -p "$scratch"
: >"$scratch/states.csv"
expect "$(printf '%s\n' --help --temperature --composition --from --to --step --points --states --property \
  --write-records --csv --separator --module --version)" --
expect "$(printf '%s\n' --step --states --separator)" -t 300 --s
expect "molar_mass" --property mol
expect "enthalpy,viscosity" --property enthalpy,vis
expect "$(printf '%s\n' heat_capacity,loading)" --csv --property heat_capacity,lo
expect "$scratch/states.csv" --states "$scratch/st"
expect "$(printf '%s\n' , "';'")" --csv --separator ""
expect "" -t 3
expect "" -x 0.2 0.
[ "$failed" -eq 0 ] && echo "the completion of ravodude-eval passed"
exit "$failed"
