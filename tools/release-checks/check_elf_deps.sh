#!/usr/bin/env bash
# Holds Linux binaries to what an old system offers: each may name as
# dependencies only the C library's own files (libc, libm, libdl, libpthread
# and the dynamic loader), and may ask for no symbol version but GLIBC_*
# versions up to the limit. Before glibc 2.34 the thread and dl* functions
# were in libpthread and libdl, so a file that imports any of them must name
# that library too. Prints, for each file, its dependencies and its
# highest GLIBC version with the symbols that ask for it.
#
# Usage: check_elf_deps.sh [--limit VERSION] FILE...   check (limit: 2.17)
#        check_elf_deps.sh --highest FILE...            print the highest GLIBC
#                                                       version the files need
set -euo pipefail

limit=2.17
highest_only=false
case ${1:-} in
  --limit) limit=$2; shift 2 ;;
  --highest) highest_only=true; shift ;;
esac
[ $# -gt 0 ] || { echo "usage: $0 [--limit VERSION | --highest] FILE..." >&2; exit 2; }

# The imported symbols of a file, one "name version" a line.
imports() {
  readelf -W --dyn-syms "$1" |
    awk '$7 == "UND" && $8 ~ /@/ {split($8, s, "@"); print s[1], s[2]}'
}

# Every version the file's version-needs section names: what the dynamic
# loader requires before it binds a single symbol.
needed_versions() {
  readelf -W -V "$1" | sed -n 's/.* Name: \([^ ]*\) .*Flags.*/\1/p'
}

highest_of() {  # versions on stdin, GLIBC_ ones only
  sed -n 's/^GLIBC_//p' | sort -V | tail -n 1
}

if $highest_only; then
  for file in "$@"; do needed_versions "$file"; done | highest_of
  exit 0
fi

status=0
for file in "$@"; do
  echo "$file:"
  needed=$(readelf -W -d "$file" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p')
  echo "  needs: $(echo $needed)"
  for library in $needed; do
    case $library in
      libc.so.6 | libm.so.6 | libdl.so.2 | libpthread.so.0 | ld-linux-*.so.[0-9]) ;;
      *) echo "  FAIL: depends on $library, which is not part of the C library"; status=1 ;;
    esac
  done
  imported=$(imports "$file" | awk '{print $1}')
  for pair in 'pthread_:libpthread.so.0' '__pthread_:libpthread.so.0' 'dl[aceimosv]:libdl.so.2'; do
    prefix=${pair%%:*} library=${pair#*:}
    users=$(echo "$imported" | grep "^$prefix" || true)
    if [ -n "$users" ] && ! grep -qx "$library" <<<"$needed"; then
      echo "  FAIL: imports $(echo $users) but does not depend on $library, where glibc before 2.34 has them"
      status=1
    fi
  done
  others=$(needed_versions "$file" | grep -v '^GLIBC_' | sort -u || true)
  if [ -n "$others" ]; then
    echo "  FAIL: needs versions of other libraries: $(echo $others)"
    status=1
  fi
  highest=$(needed_versions "$file" | highest_of)
  [ -n "$highest" ] || { echo "  FAIL: needs no GLIBC version: not a dynamically linked glibc binary"; status=1; continue; }
  at_highest=$(imports "$file" | awk -v v="GLIBC_$highest" '$2 == v {print $1}' | sort)
  count=$(echo "$at_highest" | wc -l)
  [ "$count" -le 6 ] || at_highest="$(echo "$at_highest" | head -n 5) and $((count - 5)) more"
  echo "  highest: GLIBC_$highest ($(echo $at_highest))"
  if [ "$(printf '%s\n%s\n' "$highest" "$limit" | sort -V | tail -n 1)" != "$limit" ]; then
    # The limit sorts first among its equals; what follows it is above.
    above=$({ echo "$limit ="; imports "$file" | awk '$2 ~ /^GLIBC_/ {print substr($2, 7), $1}'; } |
            sort -s -V -k1,1 | awk -v limit="$limit" '$2 == "=" {on = 1; next} on && $1 != limit {print $2 "@GLIBC_" $1}')
    echo "  FAIL: needs GLIBC_$highest, above the limit GLIBC_$limit: $(echo $above)"
    status=1
  fi
done
exit $status
