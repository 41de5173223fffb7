#!/usr/bin/env bash
# The page's browser suite: builds the page (scripts/web.sh --build), installs puppeteer-core as
# pinned in package-lock.json, and drives Debian's Chromium headless through it.
set -euo pipefail
ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
bash "$ROOT/scripts/web.sh" --build
cd "$ROOT/tests/web"
# Puppeteer's own browser download is not wanted: the suite runs Debian's chromium.
PUPPETEER_SKIP_DOWNLOAD=1 npm ci --no-audit --no-fund --loglevel=error
node --test --test-concurrency=1 morvin.test.mjs
