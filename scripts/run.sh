#!/usr/bin/env bash
# Builds MORVIN and morvin-convert and starts MORVIN in ./pictures, which holds the files it
# needs beside your work.
set -euo pipefail
ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$ROOT"
source scripts/packages.sh
ensure_packages "${PROGRAM_PACKAGES[@]}"

# The program and the converter: the tests and their packages are scripts/test.sh's.
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release -DMORVIN_TESTS=OFF
cmake --build build --target morvin morvin-convert

mkdir -p pictures
cp build/TOOLS.ICO pictures/
# A default palette already there is the user's to keep.
[[ -f pictures/DEFAULT.PAL ]] || cp build/DEFAULT.PAL pictures/
if [[ -f build/MORVIN.DOC ]]; then
  cp build/MORVIN.DOC pictures/
elif [[ -f data/MORVIN.DOC ]]; then
  cp data/MORVIN.DOC pictures/
fi

if [[ -z "${DISPLAY:-}" && -z "${WAYLAND_DISPLAY:-}" ]]; then
  echo "MORVIN needs a graphical session (no DISPLAY or WAYLAND_DISPLAY is set)." >&2
  exit 1
fi
cd pictures
exec ../build/morvin
