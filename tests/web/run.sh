#!/usr/bin/env bash
# Runs one browser test file (node's test runner), or says why it cannot:
# exit 77 (skipped, with the reason) when Chromium, Node or playwright-core
# is missing. scripts/setup-deps.sh installs playwright-core here.
#   tests/web/run.sh FILE.test.mjs
set -uo pipefail
HERE="$(cd "$(dirname "$0")" && pwd)"
skip() { echo "skipped: $*"; exit 77; }
command -v node >/dev/null || skip "node is not installed"
CHROMIUM="${DS_CHROMIUM:-chromium}"
command -v "$CHROMIUM" >/dev/null || skip "no Chromium ($CHROMIUM) on PATH (Debian package chromium)"
[[ -f "$HERE/node_modules/playwright-core/package.json" ]] ||
  skip "playwright-core is not installed in tests/web (run scripts/setup-deps.sh, or npm ci there)"
[[ -f /usr/lib/x86_64-linux-gnu/faketime/libfaketime.so.1 ]] ||
  skip "libfaketime is not installed (Debian package faketime): the desktop run cannot start at a set time"
[[ -f "${DS_WEB_DIR:-}/game.wasm" ]] || { echo "no web build in '${DS_WEB_DIR:-}' (cmake --build --preset web)"; exit 1; }
[[ -x "${DS_DESKTOP_PROGRAM:-}" ]] ||
  { echo "the desktop program '${DS_DESKTOP_PROGRAM:-}' is missing: build the default preset first"; exit 1; }
exec node --test --test-reporter=spec "$HERE/$1"
