#!/usr/bin/env bash
# Builds MORVIN's web page into build-web/ and serves it on http://127.0.0.1:8080/ (the port from
# MORVIN_WEB_PORT); with --build it only builds. The page is a static folder: index.html,
# morvin.css, morvin.js and morvin.wasm, which any web server can serve as they are.
#
# The configure line, for a build by hand:
#   NODE_PATH=/usr/share/nodejs emcmake cmake -S . -B build-web -G Ninja \
#     -DCMAKE_BUILD_TYPE=Release -DMORVIN_SDL=OFF -DMORVIN_TESTS=OFF \
#     -DMORVIN_WEB_LIBS=build-web/libs \
#     "-DCMAKE_CROSSCOMPILING_EMULATOR=$(command -v node);--no-experimental-fetch"
# after the converter's picture libraries: scripts/web_libs.sh build-web/libs
set -euo pipefail
ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$ROOT"
source scripts/packages.sh
ensure_packages "${WEB_PACKAGES[@]}"
ensure_npm

build_only=false
[[ ${1:-} == --build ]] && build_only=true
JOBS=${JOBS:-$(nproc)}
BUILD=${MORVIN_WEB_BUILD:-build-web}

# The converter's picture libraries, built once for each version of Debian's.
LIBS=$(realpath -m "$BUILD/libs")
bash scripts/web_libs.sh "$LIBS"

# emcc needs acorn from Debian's node modules at -O1 and above; node 20 runs emcc's output
# only without its own fetch, and rejects emcmake's default emulator flags.
export NODE_PATH=/usr/share/nodejs
emcmake cmake -S . -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=Release -DMORVIN_SDL=OFF \
  -DMORVIN_TESTS="${MORVIN_WEB_TESTS:-OFF}" "-DMORVIN_WEB_LIBS=$LIBS" \
  "-DCMAKE_CROSSCOMPILING_EMULATOR=$(command -v node);--no-experimental-fetch" >/dev/null
cmake --build "$BUILD" -j "$JOBS"
$build_only && exit 0

PORT=${MORVIN_WEB_PORT:-8080}
echo "MORVIN: http://127.0.0.1:$PORT/"
exec python3 -m http.server "$PORT" --bind 127.0.0.1 --directory "$BUILD"
