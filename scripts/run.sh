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

# The toolbar of this build, fresh each time; the program copies in what else is missing and
# refuses to start without a graphical session.
mkdir -p pictures
cp build/TOOLS.ICO pictures/
exec build/morvin pictures
