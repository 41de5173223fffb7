#!/usr/bin/env bash
# Builds the Debian package build-deb/morvin_VERSION_ARCH.deb: the programs built with Debian's
# compiler and linker flags (hardening included), stripped, with their library dependencies
# found by dpkg-shlibdeps, by CPack's DEB generator.
set -euo pipefail
ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$ROOT"
source scripts/packages.sh
ensure_packages "${PROGRAM_PACKAGES[@]}"
JOBS=${JOBS:-$(nproc)}

# As debhelper builds a CMake package: the build type None, the flags all dpkg-buildflags',
# with every hardening feature.
export DEB_BUILD_MAINT_OPTIONS=hardening=+all
cmake -S . -B build-deb -G Ninja -DCMAKE_BUILD_TYPE=None -DMORVIN_TESTS=OFF \
  -DCMAKE_CXX_FLAGS="$(dpkg-buildflags --get CPPFLAGS) $(dpkg-buildflags --get CXXFLAGS)" \
  -DCMAKE_EXE_LINKER_FLAGS="$(dpkg-buildflags --get LDFLAGS)"
cmake --build build-deb -j "$JOBS"
rm -f build-deb/morvin_*.deb
(cd build-deb && cpack -G DEB)
ls build-deb/morvin_*.deb
