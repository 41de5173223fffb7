#!/usr/bin/env bash
# The page's tests: builds the page and the headless tests for wasm (scripts/web.sh --build),
# runs those tests under node, then drives the page in Debian's Chromium headless and its main
# cases in Debian's Firefox ESR through puppeteer-core as pinned in package-lock.json.
set -euo pipefail
ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
MORVIN_WEB_TESTS=ON bash "$ROOT/scripts/web.sh" --build
BUILD=${MORVIN_WEB_BUILD:-$ROOT/build-web}

# The headless tests under node on the page's own file system (tests/web/node_disk.js), but those
# that need a real disk's limits (a file size limit, a file that cannot be written).
needs_real_disk=(
  StartUp.UnwritableWorkFilesEndWithAMessageAndNoHalfWrittenFile
  DosFiles.FailedWriteLeavesTheOldFileIntact
  ToolFrame.FailedEntryWritesReportTheErrorAndTheProgramGoesOn
  SwitchView.AFullDiskLeavesTheNormalViewAsItWas
)
filter=$(IFS=:; echo "${needs_real_disk[*]}")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
(cd "$work" && MORVIN_NODE_MOUNTS="$ROOT:$BUILD" node --no-experimental-fetch \
  "$BUILD/morvin_tests.js" --gtest_brief=1 "--gtest_filter=-$filter")

# The page's converter is held to the native one of the same sources: the dev preset's, brought
# up to date (unless MORVIN_CONVERT_EXE names one).
if [[ -z ${MORVIN_CONVERT_EXE:-} ]]; then
  (cd "$ROOT" && { [[ -f build-test/CMakeCache.txt ]] || cmake --preset dev >/dev/null; } &&
    cmake --build --preset dev -j 4 --target morvin-convert >/dev/null)
  export MORVIN_CONVERT_EXE=$ROOT/build-test/morvin-convert
fi

cd "$ROOT/tests/web"
# Puppeteer's own browser download is not wanted: the suite runs Debian's chromium, then its
# main cases in Debian's Firefox ESR.
PUPPETEER_SKIP_DOWNLOAD=1 npm ci --no-audit --no-fund --loglevel=error
# The two browsers side by side, each with its own server and profiles; Firefox's report after
# Chromium's.
firefox_log="$work/firefox.log"
MORVIN_WEB_BUILD=$BUILD MORVIN_BROWSER=firefox node --test --test-concurrency=1 morvin.test.mjs \
  >"$firefox_log" 2>&1 &
firefox_run=$!
status=0
MORVIN_WEB_BUILD=$BUILD node --test --test-concurrency=1 morvin.test.mjs toolkit.test.mjs ||
  status=1
wait "$firefox_run" || status=1
echo "Firefox ESR:"
cat "$firefox_log"
exit "$status"
