#!/usr/bin/env bash
# Installs the Debian packages the build, the tests and the content tools need.
# Idempotent: only missing packages are installed, and apt-get update runs only then.
set -euo pipefail

PACKAGES=(
  build-essential cmake ninja-build pkg-config
  libsdl2-dev libsdl2-mixer-dev libstb-dev libpugixml-dev nlohmann-json3-dev
  libdeflate-dev libspng-dev zlib1g-dev libgtest-dev libgmock-dev libbenchmark-dev
  openjdk-17-jdk-headless  # jni.h, libjvm and javac: the bridge and its test on a real VM
  libpng-dev libcairo2-dev  # the codec and rasterizer benchmarks' peers (bench/ only)
  python3  # scripts/check-headers.py, the header step of ./test
  xvfb xdotool imagemagick  # the road in the real window (tests/e2e/window_road_test.cpp)
)
#   --content   the content tools, only needed to regenerate res/
#   --web       the web build: emscripten, and dpkg-dev to unpack the library
#               sources (scripts/web-sources.sh)
#   --browser   the browser tests: Chromium, libfaketime (the desktop run they
#               compare with starts at a set time), and playwright-core from npm
#               in tests/web (skipped with a note when npm is missing)
browser=0
for arg in "$@"; do
  case "$arg" in
    --content) PACKAGES+=(librsvg2-bin imagemagick espeak-ng sox libsox-fmt-mp3 lame
                          fonts-dejavu-core fonts-comic-neue fonts-quicksand) ;;
    --web) PACKAGES+=(emscripten dpkg-dev python3) ;;
    --browser) PACKAGES+=(chromium faketime); browser=1 ;;
    *) echo "setup-deps: unknown option $arg (use --content, --web, --browser)" >&2; exit 2 ;;
  esac
done

# playwright-core, pinned by tests/web/package-lock.json; it drives the system
# Chromium, so no browser is downloaded.
install_browser_driver() {
  local dir
  dir="$(cd "$(dirname "$0")/.." && pwd)/tests/web"
  [[ $browser -eq 1 ]] || return 0
  [[ -f "$dir/node_modules/playwright-core/package.json" ]] && return 0
  if ! command -v npm >/dev/null; then
    echo "setup: npm is missing, so the browser tests will be skipped (they need playwright-core)"
    return 0
  fi
  echo "setup: installing playwright-core into tests/web"
  (cd "$dir" && PLAYWRIGHT_SKIP_BROWSER_DOWNLOAD=1 npm ci --no-audit --no-fund --loglevel=error)
}

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done
if [[ ${#missing[@]} -eq 0 ]]; then
  install_browser_driver
  exit 0
fi

echo "setup: installing ${missing[*]}"
SUDO=""
[[ $(id -u) -ne 0 ]] && SUDO="sudo"
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
install_browser_driver
