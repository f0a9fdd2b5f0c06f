#!/usr/bin/env bash
# The runner of tools/check's lanes (tools/lanes.sh), with stand-in lanes
# and a packer that waits for three of their trees, as the packages lane
# does, listed before one of them: started before it, at one lane at once
# the packer would wait forever. At 1, 2 and 8 lanes at once every lane
# ends, is shown once, whole, after its header, and no more lanes run at
# once than allowed. A lane that ends without its tree fails its waiters instead of
# holding them, and waits in a cycle or for no lane end the run.
#   check_lanes.sh SOURCE_DIR
set -euo pipefail
root=$1
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
fail() { echo "FAIL: $*"; exit 1; }

# A run of the runner: the lanes added by its arguments, most at once.
cat >"$scratch/run" <<'EOF'
set -euo pipefail
. "$1/tools/lanes.sh"
most=$2 events=$3
shift 3
lanes_dir=$(mktemp -d)
trap 'rm -rf "$lanes_dir"' EXIT
stand_in() {  # status
  echo "start $lane" >>"$events"
  echo "$lane: first line"
  sleep 0.1
  [ "$1" = 0 ] || return "$1"
  mark_built
  echo "$lane: built"
  sleep 0.2
  echo "end $lane" >>"$events"
  echo "$lane: last line"
}
packer() {  # lanes it waits for...
  echo "start $lane" >>"$events"
  wait_until_built "$@"
  echo "end $lane" >>"$events"
  echo "$lane: packed $*"
}
eval "$*"
run_lanes "$most"
echo "failed: ${lanes_failed[*]}"
[ ${#lanes_failed[@]} -eq 0 ]
EOF

lanes='add_lane plain "" stand_in 0; add_lane win "" stand_in 0;
  add_lane packages "plain win arm64" packer plain win arm64; add_lane asan "" stand_in 0;
  add_lane arm64 "" stand_in 0; add_lane tsan "" stand_in 0'

run() {  # most at once, lanes
  : >"$scratch/events"
  timeout 30 bash "$scratch/run" "$root" "$1" "$scratch/events" "$2" >"$scratch/out" 2>&1
}

for most in 1 2 8; do
  run "$most" "$lanes" || fail "$most at once: $(cat "$scratch/out")"
  awk -v most="$most" '
    /^start / { running++; if (running > most) over = 1 }
    /^end / { running--; ended++ }
    END { if (over) print "more than " most " lanes at once"
          if (ended != 6) print ended " lanes ended, not 6"; exit over || ended != 6 }
  ' "$scratch/events" >"$scratch/problems" || fail "$most at once: $(cat "$scratch/problems")"
  # Each lane once, its header then its own lines whole.
  awk '
    /^== [a-z0-9]+ \([0-9]+ s, [0-9]+ s of CPU\)$/ { name = $2; shown[name]++; line = 0; next }
    /^failed: $/ { name = ""; next }
    { expected = name ": " (line == 0 ? "first line" : line == 1 ? "built" : "last line")
      if (name == "packages") expected = "packages: packed plain win arm64"
      if ($0 != expected) { print "in " name "'"'"'s output: " $0; bad = 1 }
      line++ }
    END { for (name in shown) { count++; if (shown[name] != 1) { print name " shown " shown[name] " times"; bad = 1 } }
          if (count != 6) { print count " lanes shown, not 6"; bad = 1 }
          exit bad }
  ' "$scratch/out" >"$scratch/problems" || fail "$most at once: $(cat "$scratch/problems")"
done

# A lane that fails before its tree is built.
run 2 "${lanes/add_lane arm64 \"\" stand_in 0/add_lane arm64 \"\" stand_in 3}" &&
  fail "a failed lane passed: $(cat "$scratch/out")"
{ grep -qx "arm64 was not built" "$scratch/out" && grep -qx "failed: arm64 packages" "$scratch/out"; } ||
  fail "a lane without its tree: $(cat "$scratch/out")"

# Waits that no order can meet.
run 8 'add_lane a "b" stand_in 0; add_lane b "a" stand_in 0' && fail "a cycle of waits passed"
grep -qx "lanes that wait for each other in a cycle: a b" "$scratch/out" || fail "a cycle: $(cat "$scratch/out")"
run 8 'add_lane a "c" stand_in 0' && fail "a wait for no lane passed"
grep -qx "lane a waits for c, which is no lane" "$scratch/out" || fail "no such lane: $(cat "$scratch/out")"
echo "every run ended as it should"
