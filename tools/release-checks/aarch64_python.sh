#!/usr/bin/env bash
# Prints the folder of an aarch64 root holding Debian's python3, NumPy and
# pytest, for running the aarch64 packages' Python under user-mode QEMU
# (qemu-aarch64 -L ROOT ROOT/usr/bin/python3); makes it first if it is not
# there yet.
#
# The packages come from Debian's mirror for this system's Debian release,
# through a private apt configuration: arm64 its only architecture, its own
# state and cache folders, and no setting of this system's apt, whose
# architectures, lists and database stay untouched. dpkg-deb -x unpacks them
# into the root; their install scripts do not run, so the links to the BLAS
# and LAPACK that they would make are missing: the interpreter needs
# LD_LIBRARY_PATH=$(aarch64_python.sh --library-path) (paths inside the
# root, as the emulated loader sees them). The bytecode that they would
# compile is compiled here, by this machine's Python: bytecode is the same
# for every processor, and without it an emulated interpreter compiles what
# it imports on every start, seconds for NumPy.
#
# The root is kept between runs under ${XDG_CACHE_HOME:-$HOME/.cache}/ravodude,
# in a folder named after the release and the list of packages, so that a
# changed list fetches anew; made elsewhere first and then moved there in
# one step, so that runs side by side never see half a root.
set -euo pipefail

packages=(python3 python3-numpy python3-pytest)
library_path=/usr/lib/aarch64-linux-gnu/blas:/usr/lib/aarch64-linux-gnu/lapack
if [ "${1:-}" = --library-path ]; then
  echo "$library_path"
  exit 0
fi

# shellcheck disable=SC1091
release=$(. /etc/os-release && echo "${VERSION_CODENAME:?no Debian release named in /etc/os-release}")
cache=${XDG_CACHE_HOME:-$HOME/.cache}/ravodude
key=$(echo "$release arm64 ${packages[*]} compiled" | sha256sum | cut -c1-16)
root=$cache/aarch64-python-$release-$key
if [ -x "$root/usr/bin/python3" ]; then
  echo "$root"
  exit 0
fi

mkdir -p "$cache"
making=$(mktemp -d "$cache/making.XXXXXX")
trap 'rm -rf "$making"' EXIT
mkdir -p "$making/apt/state/lists/partial" "$making/apt/cache/archives/partial" "$making/apt/parts" \
         "$making/apt/sources.d" "$making/root"
touch "$making/apt/state/status"
echo "deb [signed-by=/usr/share/keyrings/debian-archive-keyring.gpg] http://deb.debian.org/debian $release main" \
  >"$making/apt/sources.list"
cat >"$making/apt/apt.conf" <<CONF
APT::Architecture "arm64";
APT::Architectures { "arm64"; };
APT::Install-Recommends "false";
APT::Sandbox::User "root";
Dir::State "$making/apt/state";
Dir::State::status "$making/apt/state/status";
Dir::Cache "$making/apt/cache";
Dir::Etc::SourceList "$making/apt/sources.list";
Dir::Etc::SourceParts "$making/apt/sources.d";
Dir::Etc::Parts "$making/apt/parts";
Dir::Etc::Preferences "$making/apt/preferences";
Dir::Etc::PreferencesParts "$making/apt/parts";
CONF
echo "fetching ${packages[*]} for arm64 from Debian $release into $root" >&2
export APT_CONFIG=$making/apt/apt.conf
apt-get -qq update >&2
apt-get -qq -y --download-only install "${packages[@]}" >&2
for deb in "$making"/apt/cache/archives/*.deb; do
  dpkg-deb -x "$deb" "$making/root"
done
[ -x "$making/root/usr/bin/python3" ] || { echo "no usr/bin/python3 in the arm64 packages" >&2; exit 1; }
python3 -m compileall -q -j 0 "$making/root/usr/lib" >/dev/null || echo "some modules did not compile" >&2
# Another run may have made it meanwhile; then either root will do.
mv -T "$making/root" "$root" 2>/dev/null || [ -x "$root/usr/bin/python3" ]
echo "$root"
