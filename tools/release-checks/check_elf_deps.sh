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

# One readelf for all files and one awk: starting processes is what costs.
# readelf heads each file's part with "File: NAME" when given several.
readelf_all() {
  if [ $# -eq 1 ]; then echo "File: $1"; fi
  readelf -W -d --dyn-syms -V "$@"
}

report() {  # mode (check or highest), files...
  readelf_all "${@:2}" | awk -v mode="$1" -v limit="$limit" '
    # Whether version a sorts after version b (numbers compared part by part).
    function newer(a, b,    x, y, n, i) {
      n = split(a, x, "."); split(b, y, ".")
      for (i = 1; i <= n || i in y; i++) if (x[i] + 0 != y[i] + 0) return x[i] + 0 > y[i] + 0
      return 0
    }
    # The words of a list in byte order, or by the versions after their "@GLIBC_".
    function sorted(list, by_version,    items, n, i, j, t, out) {
      n = split(list, items, " ")
      for (i = 2; i <= n; i++) for (j = i; j > 1 && before(items[j], items[j - 1], by_version); j--) {
        t = items[j]; items[j] = items[j - 1]; items[j - 1] = t
      }
      for (i = 1; i <= n; i++) out = out (i > 1 ? " " : "") items[i]
      return out
    }
    function before(a, b, by_version,    x, y) {
      if (!by_version) return a < b
      split(a, x, "@GLIBC_"); split(b, y, "@GLIBC_")
      return x[2] == y[2] ? x[1] < y[1] : newer(y[2], x[2])
    }
    function finish(    n, libs, p, users, count, names, shown, k, above) {
      if (file == "") return
      if (mode == "highest") { if (highest != "" && (best == "" || newer(highest, best))) best = highest; return }
      print file ":"
      print "  needs: " needed
      n = split(needed, libs, " ")
      for (k = 1; k <= n; k++) if (libs[k] !~ /^(libc\.so\.6|libm\.so\.6|libdl\.so\.2|libpthread\.so\.0|ld-linux-.*\.so\.[0-9])$/) {
        print "  FAIL: depends on " libs[k] ", which is not part of the C library"; status = 1
      }
      for (p = 1; p <= 3; p++) {
        users = sorted(prefix_users[p])
        if (users != "" && (" " needed " ") !~ (" " prefix_lib[p] " ")) {
          print "  FAIL: imports " users " but does not depend on " prefix_lib[p] ", where glibc before 2.34 has them"; status = 1
        }
      }
      if (others != "") { print "  FAIL: needs versions of other libraries: " sorted(others); status = 1 }
      if (highest == "") { print "  FAIL: needs no GLIBC version: not a dynamically linked glibc binary"; status = 1; return }
      names = sorted(at[highest]); count = split(names, shown, " ")
      if (count > 6) { names = ""; for (k = 1; k <= 5; k++) names = names (k > 1 ? " " : "") shown[k]; names = names " and " count - 5 " more" }
      print "  highest: GLIBC_" highest " (" names ")"
      if (newer(highest, limit)) {
        for (k in version_of) if (newer(version_of[k], limit)) above = above " " k "@GLIBC_" version_of[k]
        print "  FAIL: needs GLIBC_" highest ", above the limit GLIBC_" limit ": " sorted(above, 1); status = 1
      }
    }
    BEGIN {
      prefix_re[1] = "^pthread_"; prefix_lib[1] = "libpthread.so.0"
      prefix_re[2] = "^__pthread_"; prefix_lib[2] = "libpthread.so.0"
      prefix_re[3] = "^dl[aceimosv]"; prefix_lib[3] = "libdl.so.2"
    }
    /^File: / {
      finish(); file = substr($0, 7); needed = ""; others = ""; highest = ""
      delete at; delete version_of; for (p = 1; p <= 3; p++) prefix_users[p] = ""
      next
    }
    /\(NEEDED\)/ { sub(/.*\[/, ""); sub(/\].*/, ""); needed = needed (needed == "" ? "" : " ") $0; next }
    # An imported symbol: name@VERSION (n) in the dynamic symbol table.
    $7 == "UND" && $8 ~ /@/ {
      split($8, s, "@"); name = s[1]; version = s[2]
      for (p = 1; p <= 3; p++) if (name ~ prefix_re[p]) prefix_users[p] = prefix_users[p] " " name
      if (version ~ /^GLIBC_/) { v = substr(version, 7); version_of[name] = v; at[v] = at[v] " " name }
      next
    }
    # A version that the version-needs section names.
    / Name: [^ ]+ .*Flags/ {
      for (k = 1; k < NF; k++) if ($k == "Name:") version = $(k + 1)
      if (version ~ /^GLIBC_/) { v = substr(version, 7); if (highest == "" || newer(v, highest)) highest = v }
      else if ((" " others " ") !~ (" " version " ")) others = others " " version
    }
    END { finish(); if (mode == "highest") { if (best != "") print best } else exit status }
  '
}

if $highest_only; then
  report highest "$@"
else
  report check "$@"
fi
