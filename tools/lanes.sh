# shellcheck shell=bash disable=SC2154  # lanes_dir is the caller's
# The runner of tools/check's lanes, sourced by it and by its test
# (tests/check_lanes.sh). A lane is a command run in a shell of its own,
# beside the others; its output goes to a file, shown whole when the lane
# ends, with its wall and processor time.
#
# A lane may wait inside for others to have built their trees (mark_built,
# wait_until_built). It starts only once every lane it waits for has
# started: those hold their slots and end without it, so with no cycle among
# the waits any number of slots, one included, runs every lane to its end.
#
#   lanes_dir=$(mktemp -d)                 where outputs and marks go
#   add_lane NAME "LANES IT WAITS FOR" COMMAND [ARGUMENT...]
#   run_lanes MOST_AT_ONCE                 lanes_failed names the lanes
#                                          that failed
# Inside a lane, $lane is its name. run_lanes must not be called where the
# shell ignores set -e (a condition, the left of || or &&): the lanes
# would ignore it too, and go on after a failed command.

lanes_queued=() lanes_running=() lanes_failed=()
declare -A lanes_waits=() lanes_command=() lanes_started=()

add_lane() {  # name, lanes it waits for, command...
  local name=$1
  lanes_waits[$name]=$2
  shift 2
  printf -v "lanes_command[$name]" '%q ' "$@"
  lanes_queued+=("$name")
}

mark_built() {
  touch "$lanes_dir/$lane.built"
}

# Fails if a lane ended without marking its tree built.
wait_until_built() {  # lane names...
  local name
  for name; do
    until [ -e "$lanes_dir/$name.built" ]; do
      [ ! -e "$lanes_dir/$name.status" ] || { echo "$name was not built"; return 1; }
      sleep 1
    done
  done
}

# The processor time, user and system, of this shell's finished children,
# written to a file: times in a pipe or a command substitution would speak
# for a new subshell, which has none.
write_cpu_seconds() {  # file
  times >"$1"
  awk 'END { for (i = 1; i <= 2; i++) { split($i, t, /[ms]/); total += t[1] * 60 + t[2] } printf "%d", total }' \
    "$1" >"$1.seconds"
  mv "$1.seconds" "$1"
}

# The first queued lane whose waits have all started, in lanes_ready.
lanes_next_ready() {
  local name wait
  for name in "${lanes_queued[@]}"; do
    for wait in ${lanes_waits[$name]}; do
      [ -n "${lanes_started[$wait]+set}" ] || continue 2
    done
    lanes_ready=$name
    return 0
  done
  return 1
}

lanes_start() {  # name
  local lane=$1 name still=()
  for name in "${lanes_queued[@]}"; do
    [ "$name" = "$lane" ] || still+=("$name")
  done
  lanes_queued=("${still[@]}")
  lanes_running+=("$lane")
  lanes_started[$lane]=$SECONDS
  {
    set +e
    (set -e; eval "${lanes_command[$lane]}") >"$lanes_dir/$lane" 2>&1
    local status=$?
    write_cpu_seconds "$lanes_dir/$lane.cpu"
    # Whole when it appears: its presence says the lane has ended.
    echo "$status" >"$lanes_dir/$lane.status.new"
    mv "$lanes_dir/$lane.status.new" "$lanes_dir/$lane.status"
  } &
}

lanes_report_finished() {
  local name still=()
  for name in "${lanes_running[@]}"; do
    if [ ! -e "$lanes_dir/$name.status" ]; then
      still+=("$name")
      continue
    fi
    echo "== $name ($((SECONDS - lanes_started[$name])) s, $(cat "$lanes_dir/$name.cpu") s of CPU)"
    cat "$lanes_dir/$name"
    [ "$(cat "$lanes_dir/$name.status")" = 0 ] || lanes_failed+=("$name")
  done
  lanes_running=("${still[@]}")
}

run_lanes() {  # most lanes at once (one at least)
  local most=$(($1 > 1 ? $1 : 1)) name wait
  for name in "${lanes_queued[@]}"; do
    for wait in ${lanes_waits[$name]}; do
      [ -n "${lanes_command[$wait]+set}" ] || {
        echo "lane $name waits for $wait, which is no lane"
        lanes_failed+=("$name")
        return
      }
    done
  done
  while [ $((${#lanes_queued[@]} + ${#lanes_running[@]})) -gt 0 ]; do
    while [ ${#lanes_running[@]} -lt "$most" ] && lanes_next_ready; do
      lanes_start "$lanes_ready"
    done
    if [ ${#lanes_running[@]} -eq 0 ]; then
      echo "lanes that wait for each other in a cycle: ${lanes_queued[*]}"
      lanes_failed+=("${lanes_queued[@]}")
      return
    fi
    wait -n || true
    lanes_report_finished
  done
}
