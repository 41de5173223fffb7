#!/usr/bin/env bash
# The web page's figures (docs/benchmarks.md): builds the page (scripts/web.sh --build) and
# measures it beside plain pages in Debian's Chromium headless, then in Firefox ESR
# (tests/web/bench.mjs). MORVIN_BENCH_SECONDS sets each idle measurement's length (default 5),
# MORVIN_BENCH_RUNS the number of cold and warm first frames (default 9: they vary by a third
# from one to the next).
set -euo pipefail
ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
bash "$ROOT/scripts/web.sh" --build
cd "$ROOT/tests/web"
PUPPETEER_SKIP_DOWNLOAD=1 npm ci --no-audit --no-fund --loglevel=error
node bench.mjs
MORVIN_BROWSER=firefox node bench.mjs
