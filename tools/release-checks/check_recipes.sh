#!/usr/bin/env bash
# Runs every install recipe of docs/installing.md and the README, each
# "<!-- recipe: NAME -->" with the sh block after it, exactly as the page
# gives it, and checks what the page says it gives. Each runs in a throwaway
# copy of this system: a mount namespace whose root is an overlay of the real
# one, its changes kept in memory that goes with the namespace, so that no
# recipe changes this machine's /usr, /opt, /etc (ld.so.cache) or dpkg
# database, which other checks use meanwhile. sudo there runs the command as
# is (this runs as root); the network is not needed (pip is told not to look
# at an index).
#
# Each recipe starts in a fresh copy, in a folder that holds the x86-64
# release's files, the README's C host (host.c) and the consumer project of
# the tests; for the README's recipe, which builds and runs that host, also
# the unpacked tarball. The recipes that find the module for ./host run
# after the tarball's recipe and with ./host built against it, which must
# fail to load the module before the recipe; when it does load one, the
# failure names the file. Then:
#   debian            a host finds the module by name with no setting, built
#                     with no -I; pkg-config gives plain /usr paths; the
#                     consumer builds through find_package and pkg-config
#                     with no setting either
#   system-directory  before it, /usr/local/lib and ldconfig do not help, as
#                     the page says
# The folders given are empty in the copy (the build tree of the packages:
# whatever they need must be in them). A ravodude installed on this machine
# is no part of the system a reader starts from: in each copy its Debian
# packages are purged, and what the recipes put in place by hand is removed.
# Usage: check_recipes.sh PACKAGES_DIR VERSION [HIDDEN_FOLDER...]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
packages=$(cd "$1" && pwd)
version=$2
hidden=("${@:3}")
pages=("$root/docs/installing.md" "$root/README.md")
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
die() { echo "FAIL: $*" >&2; exit 1; }

# What each recipe prints, at least: extended regular expressions, one a line.
declare -A expected=(
  [debian]='^temperature_K
^ *350 
^0\.07404012904119872$'
  [tarball]='^temperature_K
^-I/opt/ravodude/.*include -L/opt/ravodude/.*lib -l:ravodude\.so *$
^0\.07404012904119872$'
  [wheel]='^Successfully installed ravodude-'"$version"'$
^0\.07404012904119872$'
  [wheel-numpy]='^Successfully installed ravodude-'"$version"'$
^\[0\.07404012904119872, 0\.09852128804119874\]$'
  [library-path]='^0\.074040129041198721 1$'
  [runpath]='\(RUNPATH\).*\[/opt/ravodude/lib\]
^0\.074040129041198721 1$'
  [system-directory]='^0\.074040129041198721 1$'
  [pkg-config]='^0\.074040129041198721 1$'
  [readme-c]='^0\.074040129041198721 1$'
  [octave]='^0\.074040129041198721$'
)

recipe() {  # name: its block of the pages
  awk -v marker="<!-- recipe: $1 -->" '
    $0 == marker { found = 1; next }
    found && !inside { if ($0 == "```sh") { inside = 1; next } exit 1 }
    inside && $0 == "```" { exit }
    inside { print }
  ' "${pages[@]}"
}

mapfile -t names < <(sed -n 's/^<!-- recipe: \(.*\) -->$/\1/p' "${pages[@]}")
[ "$(printf '%s\n' "${names[@]}" | sort)" = "$(printf '%s\n' "${!expected[@]}" | sort)" ] ||
  die "${pages[*]} have the recipes ${names[*]}; this check knows ${!expected[*]}"

mkdir "$scratch/template"
for file in "$packages"/*_amd64.deb "$packages"/*-linux-x86_64.tar.gz "$packages"/*x86_64*.whl \
  "$packages"/*-octave.tar.gz; do
  cp "$file" "$scratch/template/"
done
sed -n '/^<!-- example: c -->$/,/^```$/p' "$root/README.md" | sed '1,2d;$d' >"$scratch/template/host.c"
cp -r "$root/tests/consumer" "$scratch/template/consumer"

# The throwaway root: a tmpfs for the overlay's changes, the overlay of /
# over it with the system's /dev, /proc and /sys, and the recipe's folder,
# the real one, bound into it so that the outputs outlive it. There run.sh
# runs before.sh, the recipe and after.sh, each with its output in a file.
cat >"$scratch/throwaway-root.sh" <<'ROOT'
top=$1 folder=$2
shift 2
mount -t tmpfs throwaway "$top"
mkdir "$top/upper" "$top/work" "$top/root"
mount -t overlay throwaway -o "lowerdir=/,upperdir=$top/upper,workdir=$top/work" "$top/root"
for system in dev proc sys; do mount --rbind "/$system" "$top/root/$system"; done
mkdir -p "$top/root$folder"
mount --bind "$folder" "$top/root$folder"
for hidden; do
  mount -t tmpfs hidden "$top/root$hidden"
done
exec chroot "$top/root" /usr/bin/env -i HOME=/root LANG=C.UTF-8 \
  PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin \
  PIP_NO_INDEX=1 PIP_DISABLE_PIP_VERSION_CHECK=1 DEBIAN_FRONTEND=noninteractive \
  /bin/sh -e "$folder/run.sh" "$folder"
ROOT
cat >"$scratch/template/run.sh" <<'RUN'
mkdir -p /usr/local/bin
printf '#!/bin/sh\nexec "$@"\n' >/usr/local/bin/sudo
chmod 755 /usr/local/bin/sudo
cd "$1"
[ ! -f hide.sh ] || sh -e hide.sh </dev/null >hide.out 2>&1 || exit 10
[ ! -f before.sh ] || sh -e before.sh </dev/null >before.out 2>&1 || exit 11
sh -e recipe.sh </dev/null >recipe.out 2>&1 || exit 12
[ ! -f after.sh ] || sh -e after.sh </dev/null >after.out 2>&1 || exit 13
RUN
recipe tarball >"$scratch/template/tarball.sh"

# Where this machine may hold a ravodude: the project's packages, and the
# places where the recipes put the module or the tarball by hand. What is
# there, each throwaway root hides. The purge leaves its triggers pending:
# the loader's cache never holds ravodude.so (ldconfig takes only lib*
# names), and the manual pages' index waits for the next install.
packages_of_ravodude=(ravodude ravodude-dev python3-ravodude)
placed_by_recipes=(/opt/ravodude /usr/lib/ravodude.so /usr/local/lib/ravodude.so)
mapfile -t installed_packages < <(dpkg-query -W -f '${db:Status-Abbrev} ${Package}\n' \
  "${packages_of_ravodude[@]}" 2>/dev/null | awk '$1 != "un" { print $2 }')
placed=()
for file in "${placed_by_recipes[@]}"; do
  [ ! -e "$file" ] || placed+=("$file")
done
installed=("${installed_packages[@]}" "${placed[@]}")
if [ ${#installed[@]} -gt 0 ]; then
  echo "install recipes: each throwaway root without this machine's ${installed[*]}"
  {
    [ ${#installed_packages[@]} -eq 0 ] || echo "dpkg --purge --no-triggers ${installed_packages[*]}"
    [ ${#placed[@]} -eq 0 ] || echo "rm -rf ${placed[*]}"
  } >"$scratch/template/hide.sh"
fi

# The tarball in /opt/ravodude, and ./host built against it, which must not
# yet find the module; one that does is named, with where it lies.
# shellcheck disable=SC2016 # expanded in the throwaway root
with_tarball_and_host='sh -e tarball.sh >/dev/null
cc -std=c11 -I /opt/ravodude/include host.c -ldl -o host
if ./host >/dev/null 2>&1; then
  found=$(LD_DEBUG=libs ./host 2>&1 >/dev/null | sed -n "s/.*calling init: \(.*ravodude.*\)/\1/p")
  echo "./host finds the module before the recipe: ${found:-a ravodude.so} of this machine shows in the throwaway root"
  exit 1
fi'

# What a recipe could change here, to be found unchanged at the end.
traces() {
  ls -ld "${placed_by_recipes[@]}" 2>&1 || true
  ldconfig -p | grep ravodude || true
  dpkg-query -W "${packages_of_ravodude[@]}" 2>&1 || true
}
traces >"$scratch/traces-before"

for name in "${names[@]}"; do
  folder=$scratch/$name
  cp -r "$scratch/template" "$folder"
  recipe "$name" >"$folder/recipe.sh"
  case $name in
    readme-c)
      tar -xzf "$folder/ravodude-$version-linux-x86_64.tar.gz" -C "$folder" --strip-components=1 ;;
    library-path | runpath | pkg-config)
      echo "$with_tarball_and_host" >"$folder/before.sh" ;;
    system-directory)
      cat >"$folder/before.sh" <<BEFORE
$with_tarball_and_host
cp /opt/ravodude/lib/ravodude.so /usr/local/lib/ && ldconfig
! ./host >/dev/null 2>&1 || { echo "/usr/local/lib and ldconfig let ./host find the module"; exit 1; }
rm /usr/local/lib/ravodude.so && ldconfig
BEFORE
      ;;
    debian)
      cat >"$folder/after.sh" <<'AFTER'
cc -std=c11 host.c -ldl -o host
[ "$(./host)" = "0.074040129041198721 1" ]
[ "$(pkg-config --variable=includedir ravodude)" = /usr/include ]
[ "$(pkg-config --variable=module ravodude)" = /usr/lib/ravodude.so ]
[ "$(pkg-config --cflags --libs ravodude | tr -d ' ')" = -l:ravodude.so ]
cc consumer/consumer.c $(pkg-config --cflags --libs ravodude) -o pc-consumer
./pc-consumer
cmake -S consumer -B consumer-build >/dev/null
cmake --build consumer-build >/dev/null
consumer-build/consumer
AFTER
      ;;
  esac
  status=0
  unshare --mount bash -eu "$scratch/throwaway-root.sh" "$(mktemp -d "$scratch/root.XXXXXX")" "$folder" \
    "${hidden[@]}" || status=$?
  case $status in
    0) ;;
    10) die "$name: this machine's ${installed[*]} could not be hidden: $(cat "$folder/hide.out")" ;;
    11) die "$name: the setting up before the recipe failed: $(cat "$folder/before.out")" ;;
    12) die "$name: the recipe failed:
$(cat "$folder/recipe.sh")
$(cat "$folder/recipe.out")" ;;
    13) die "$name: after the recipe: $(cat "$folder/after.out")" ;;
    *) die "$name: no throwaway root (status $status; this needs root and unshare --mount)" ;;
  esac
  while IFS= read -r pattern; do
    grep -qE -- "$pattern" "$folder/recipe.out" ||
      die "$name: nothing in the recipe's output matches $pattern:
$(cat "$folder/recipe.out")"
  done <<<"${expected[$name]}"
  echo "recipe $name: ok"
  sed 's/^/  $ /' "$folder/recipe.sh"
done

traces >"$scratch/traces-after"
cmp -s "$scratch/traces-before" "$scratch/traces-after" ||
  die "the recipes changed this system: $(diff "$scratch/traces-before" "$scratch/traces-after")"
echo "install recipes: all ran as the pages give them"
