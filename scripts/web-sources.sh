#!/usr/bin/env bash
# Fetches the sources of the libraries the engine links on the desktop
# (pugixml, libspng, zlib under it, libdeflate), so the web build can compile
# the same code to WebAssembly: emscripten has no ports offline, and Debian
# ships these libraries only as x86 binaries. They come from Debian's own
# source packages (apt-get source, same suite as the machine), into DIR
# (default build/web-src), with a private package list so the machine's apt
# setup is left as it is. Idempotent: a library already unpacked is kept.
#   scripts/web-sources.sh [DIR]
set -euo pipefail
ROOT="$(cd "$(dirname "$0")/.." && pwd)"
DIR="${1:-$ROOT/build/web-src}"
# Debian source package -> the folder name the build looks for.
declare -A WANT=([pugixml]=pugixml [libspng]=libspng [zlib]=zlib [libdeflate]=libdeflate)

missing=()
for pkg in "${!WANT[@]}"; do
  [[ -e "$DIR/${WANT[$pkg]}/.unpacked" ]] || missing+=("$pkg")
done
[[ ${#missing[@]} -eq 0 ]] && exit 0

command -v dpkg-source >/dev/null || { echo "web-sources: dpkg-source is missing (Debian package dpkg-dev)" >&2; exit 1; }
. /etc/os-release
SUITE="${VERSION_CODENAME:-bookworm}"
APT="$DIR/apt"
mkdir -p "$APT/lists/partial" "$APT/cache/archives/partial" "$APT/get"
cat >"$APT/sources.list" <<EOF
deb-src [signed-by=/usr/share/keyrings/debian-archive-keyring.gpg] http://deb.debian.org/debian $SUITE main
EOF
opts=(-o "Dir::Etc::SourceList=$APT/sources.list" -o "Dir::Etc::SourceParts=$APT/none"
      -o "Dir::State::Lists=$APT/lists" -o "Dir::Cache=$APT/cache" -o "APT::Sandbox::User=$(id -un)" -qq)
echo "web-sources: fetching ${missing[*]} into $DIR"
apt-get "${opts[@]}" update
(cd "$APT/get" && apt-get "${opts[@]}" source --download-only "${missing[@]}")
for pkg in "${missing[@]}"; do
  dsc=$(ls -t "$APT/get/${pkg}"_*.dsc | head -n 1)
  rm -rf "$DIR/${WANT[$pkg]}"
  dpkg-source --no-check -x "$dsc" "$DIR/${WANT[$pkg]}" >/dev/null
  basename "$dsc" .dsc >"$DIR/${WANT[$pkg]}/.unpacked"
  rm -f "$DIR/${pkg}"_*.orig.tar.*
done
