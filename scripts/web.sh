#!/usr/bin/env bash
# Builds MORVIN's web page into build-web/ and serves it on http://127.0.0.1:8080/ (the port from
# MORVIN_WEB_PORT) as a deployment would, compressed where the browser accepts it
# (tests/web/server.mjs); with --build it only builds. The page is a static folder: index.html,
# morvin.css, morvin.js, morvin.wasm, sw.js (the offline copy), morvin.webmanifest and icons/,
# which any web server can serve as they are.
#
# The icons are the package's, drawn by a native build (build-web-icons/); the configure line,
# for a build by hand:
#   NODE_PATH=/usr/share/nodejs emcmake cmake -S . -B build-web -G Ninja \
#     -DCMAKE_BUILD_TYPE=Release -DMORVIN_SDL=OFF -DMORVIN_TESTS=OFF \
#     -DMORVIN_WEB_LIBS=build-web/libs -DMORVIN_WEB_ICONS=$PWD/build-web-icons/packaging/hicolor \
#     "-DCMAKE_CROSSCOMPILING_EMULATOR=$(command -v node);--no-experimental-fetch"
# after the converter's picture libraries: scripts/web_libs.sh build-web/libs
set -euo pipefail
ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$ROOT"
source scripts/packages.sh
ensure_packages "${WEB_PACKAGES[@]}" "${PROGRAM_PACKAGES[@]}"
ensure_npm

build_only=false
[[ ${1:-} == --build ]] && build_only=true
JOBS=${JOBS:-$(nproc)}
BUILD=${MORVIN_WEB_BUILD:-build-web}

# The converter's picture libraries, built once for each version of Debian's.
LIBS=$(realpath -m "$BUILD/libs")
bash scripts/web_libs.sh "$LIBS"

# The package's icons from a native build.
ICONS=$(realpath -m "${MORVIN_WEB_ICONS_BUILD:-build-web-icons}")
cmake -S . -B "$ICONS" -G Ninja -DCMAKE_BUILD_TYPE=Release -DMORVIN_TESTS=OFF >/dev/null
cmake --build "$ICONS" -j "$JOBS" --target morvin_packaging >/dev/null

# emcc needs acorn from Debian's node modules at -O1 and above; node 20 runs emcc's output
# only without its own fetch, and rejects emcmake's default emulator flags.
export NODE_PATH=/usr/share/nodejs
emcmake cmake -S . -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=Release -DMORVIN_SDL=OFF \
  -DMORVIN_CONVERT=ON -DMORVIN_TESTS="${MORVIN_WEB_TESTS:-OFF}" "-DMORVIN_WEB_LIBS=$LIBS" \
  "-DMORVIN_WEB_ICONS=$ICONS/packaging/hicolor" \
  "-DCMAKE_CROSSCOMPILING_EMULATOR=$(command -v node);--no-experimental-fetch" >/dev/null
cmake --build "$BUILD" -j "$JOBS"
$build_only && exit 0

PORT=${MORVIN_WEB_PORT:-8080}
exec node tests/web/server.mjs "$BUILD" "$PORT"
