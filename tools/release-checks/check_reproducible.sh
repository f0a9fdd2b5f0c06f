#!/usr/bin/env bash
# One commit must give byte-identical release packages wherever it is checked
# out and built. Uncommitted changes take no part.
#
#   check_reproducible.sh [FIRST_CLONE]
#     clones the commit under test twice, into folders of different names and
#     depths, runs tools/release in each with build trees of its own, side by
#     side, and compares every package and SHA256SUMS. With FIRST_CLONE, the
#     first clone is made there and kept, with its build trees and its
#     packages (FIRST_CLONE/packages); FIRST_CLONE must not exist.
#   check_reproducible.sh --clone CLONE
#     only the release in one clone, made at CLONE and kept (CLONE/packages).
#   check_reproducible.sh --compare PACKAGES OTHER_PACKAGES
#     only the comparison of two releases (tools/check: a clone's, and the
#     one packed from the trees it tested in a clean checkout of the commit).
#
# Prints the checksums of the releases it compares.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
commit=$(git -C "$root" rev-parse HEAD)
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

die() { echo "FAIL: $*" >&2; exit 1; }

release_in() {  # clone folder, which must not exist
  [ ! -e "$1" ] || die "$1 exists"
  mkdir -p "$(dirname "$1")"
  git clone -q --no-checkout "$root" "$1"
  git -C "$1" checkout -q "$commit"
  echo "-- tools/release in a clone of $commit"
  local log
  log=$scratch/release-log.$(basename "$1")
  (cd "$1" && tools/release packages) >"$log" 2>&1 || die "tools/release: $(cat "$log")"
}

compare() {  # packages, other packages
  local run file files
  for run in "$1" "$2"; do
    echo "$run:" | sed "s|^$scratch/||"
    sed 's/^/  /' "$run/SHA256SUMS"
  done
  files=$(cd "$1" && ls)
  [ "$files" = "$(cd "$2" && ls)" ] || die "the releases hold different files"
  for file in $files; do
    cmp -s "$1/$file" "$2/$file" || die "$file differs between the two releases"
  done
  echo "release packages: byte-identical from two builds at different paths"
}

case ${1:-} in
  --clone)
    release_in "$2"
    ;;
  --compare)
    compare "$2" "$3"
    ;;
  *)
    first=${1:-$scratch/first}
    second=$scratch/second-clone/at/another/depth
    release_in "$first" &
    first_run=$!
    release_in "$second"
    wait "$first_run"
    compare "$first/packages" "$second/packages"
    ;;
esac
