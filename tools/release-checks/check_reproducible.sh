#!/usr/bin/env bash
# One commit must give byte-identical release packages wherever it is checked
# out: clones the commit under test twice, into folders of different names and
# depths, runs tools/release in each with build trees of its own, and
# compares every package and SHA256SUMS. Uncommitted changes take no part.
# Prints the checksums of both runs. The two runs go side by side.
# With FIRST_CLONE, the first clone is made there and kept, with its build
# trees and its packages (FIRST_CLONE/packages), as the release under test
# (tools/check); FIRST_CLONE must not exist.
# Usage: check_reproducible.sh [FIRST_CLONE]
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
commit=$(git -C "$root" rev-parse HEAD)
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

die() { echo "FAIL: $*" >&2; exit 1; }

release_in() {  # clone folder
  git clone -q --no-checkout "$root" "$1"
  git -C "$1" checkout -q "$commit"
  echo "-- tools/release in a clone of $commit"
  local log
  log=$scratch/release-log.$(basename "$1")
  (cd "$1" && tools/release packages) >"$log" 2>&1 || die "tools/release: $(cat "$log")"
}

first=${1:-$scratch/first}
[ ! -e "$first" ] || die "$first exists"
first=$(mkdir -p "$(dirname "$first")" && cd "$(dirname "$first")" && pwd)/$(basename "$first")
second=$scratch/second-clone/at/another/depth
mkdir -p "$(dirname "$second")"
release_in "$first" &
first_run=$!
release_in "$second"
wait "$first_run"

for run in "$first" "$second"; do
  echo "$run:" | sed "s|^$scratch/||"
  sed 's/^/  /' "$run/packages/SHA256SUMS"
done
files=$(cd "$first/packages" && ls)
[ "$files" = "$(cd "$second/packages" && ls)" ] || die "the runs wrote different files"
for file in $files; do
  cmp -s "$first/packages/$file" "$second/packages/$file" || die "$file differs between the two runs"
done
echo "release packages: byte-identical from two clones at different paths"
