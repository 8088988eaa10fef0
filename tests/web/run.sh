#!/bin/sh
# The browser tests as one CTest test: builds the page from this build's font compiler and
# resource container (tools/build-web), then plays the visits in headless Chromium
# (browser_test.mjs), tries the page's panel and play (play_test.mjs) and its loading
# (load_test.mjs).
#   run.sh SOURCE_DIR BUILD_DIR
# Exit code 77 (skipped) when the web packages are missing and this is not run as root.
set -e
src=$1
build=$2
missing=""
command -v emcmake >/dev/null 2>&1 || missing="$missing emscripten"
command -v brotli >/dev/null 2>&1 || missing="$missing brotli"
command -v node >/dev/null 2>&1 || missing="$missing node"
NODE_PATH=/usr/share/nodejs node -e "require('terser')" >/dev/null 2>&1 || missing="$missing node-terser"
[ -d "$src/node_modules/playwright-core" ] || missing="$missing playwright-core(npm ci)"
if [ -n "$missing" ]; then
  if [ "$(id -u)" -eq 0 ]; then
    echo "browser tests: missing:$missing (tools/setup-deps installs them)" >&2
    exit 1
  fi
  echo "SKIPPED: browser tests: missing:$missing; run tools/setup-deps as root to install them"
  exit 77
fi
ORSA_JOBS=${ORSA_JOBS:-4} "$src/tools/build-web" --native "$build" "$build/web" >"$build/web-build.log" 2>&1 || {
  tail -n 40 "$build/web-build.log" >&2
  exit 1
}
# The three files of tests run; the first failure's exit code is the test's.
status=0
node "$src/tests/web/browser_test.mjs" --site "$build/web/site" --out "$build/web/actual" \
  --native "$build/cafe-orsa" || status=$?
node "$src/tests/web/play_test.mjs" --site "$build/web/site" --native "$build/cafe-orsa" ||
  { [ "$status" -ne 0 ] || status=$?; }
node "$src/tests/web/load_test.mjs" --site "$build/web/site" || { [ "$status" -ne 0 ] || status=$?; }
exit "$status"
