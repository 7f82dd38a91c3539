#!/usr/bin/env bash
# Installs the Debian packages the build, the tests and the content tools need.
# Idempotent: only missing packages are installed, and apt-get update runs only then.
set -euo pipefail

PACKAGES=(
  build-essential cmake ninja-build pkg-config
  libsdl2-dev libsdl2-mixer-dev libstb-dev libpugixml-dev nlohmann-json3-dev
  libdeflate-dev libspng-dev libgtest-dev libgmock-dev libbenchmark-dev
  openjdk-17-jdk-headless  # jni.h, libjvm and javac: the bridge and its test on a real VM
)
# Content tools are only needed to regenerate res/, not to build or play.
if [[ "${1:-}" == "--content" ]]; then
  PACKAGES+=(librsvg2-bin imagemagick espeak-ng sox libsox-fmt-mp3 lame
             fonts-dejavu-core fonts-comic-neue fonts-quicksand)
fi

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done
[[ ${#missing[@]} -eq 0 ]] && exit 0

echo "setup: installing ${missing[*]}"
SUDO=""
[[ $(id -u) -ne 0 ]] && SUDO="sudo"
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
