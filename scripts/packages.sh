# shellcheck shell=bash
# Installs the Debian packages named as arguments that are not installed yet; the package lists
# are refreshed only when something is missing, so a rerun costs nothing.
ensure_packages() {
  local missing=()
  local pkg
  for pkg in "$@"; do
    dpkg -s "$pkg" >/dev/null 2>&1 || missing+=("$pkg")
  done
  ((${#missing[@]} == 0)) && return 0
  local sudo=()
  if ((EUID != 0)); then
    command -v sudo >/dev/null || {
      echo "missing packages: ${missing[*]} (run as root or install them)" >&2
      return 1
    }
    sudo=(sudo)
  fi
  echo "installing: ${missing[*]}"
  "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get update -q
  "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends \
    "${missing[@]}"
}

# What each configuration needs, so that each script installs exactly what it builds with.
# shellcheck disable=SC2034 # used by the scripts that source this file
BUILD_TOOLS=(build-essential cmake ninja-build)
# morvin-convert, built with the program, and everything else on the file formats: libspng,
# giflib, libimagequant and libjpeg.
CONVERT_PACKAGES=(libspng-dev libgif-dev libimagequant-dev libjpeg62-turbo-dev)
# The program (scripts/run.sh): the window host, Xlib to notice the window lost, and the
# converter beside it.
# shellcheck disable=SC2034
PROGRAM_PACKAGES=("${BUILD_TOOLS[@]}" libsdl2-dev libx11-dev "${CONVERT_PACKAGES[@]}")
# The tests: GoogleTest; for the real-window suite Xvfb and Xlib with the XTest extension; for
# the window scripts xdotool and ImageMagick's screenshots; ImageMagick again as the converter
# tests' independent reader, and time for their memory bound; acl and attr to set and read back
# the ACLs and extended attributes a save keeps; bash's completion, which the converter's
# completion is tested under.
# shellcheck disable=SC2034
TEST_PACKAGES=("${PROGRAM_PACKAGES[@]}" libgtest-dev xvfb libxtst-dev xdotool imagemagick time acl
  attr bash-completion)
# The libFuzzer targets: clang only recommends its fuzzer and sanitizer runtimes.
# shellcheck disable=SC2034
FUZZ_PACKAGES=("${BUILD_TOOLS[@]}" clang libclang-rt-dev "${CONVERT_PACKAGES[@]}")
# The Debian package (scripts/package.sh): dpkg-buildpackage and git to list the files of the
# source archive; what the build itself needs is debian/control's Build-Depends, installed
# from there (debhelper brings file, strip and dwz for the debugging symbols).
# shellcheck disable=SC2034
PACKAGE_BUILD_PACKAGES=(dpkg-dev git)
# debian/control's Build-Depends, one package a line: without versions, architectures or build
# profiles, the first of alternatives.
debian_build_depends() {
  sed -n '/^Build-Depends:/,/^[^ ]/p' "$(dirname "${BASH_SOURCE[0]}")/../debian/control" |
    sed '1s/^Build-Depends://; /^[^ ]/d' | tr ',' '\n' | sed 's/[(<[|].*//' | awk 'NF { print $1 }'
}
# The checks of the Debian package (scripts/check_package.sh): lintian, the menu entry's and the
# metainfo's validators, the manual pages' formatter and indexer, bash's completion, the
# installed program's window under Xvfb read back with xprop (x11-utils) and compared with the
# icon as ImageMagick reads it, and the second build's tools.
# shellcheck disable=SC2034
PACKAGE_CHECK_PACKAGES=(lintian desktop-file-utils appstream man-db groff bash-completion xvfb
  x11-utils imagemagick "${PACKAGE_BUILD_PACKAGES[@]}")
# The format, shell-script and clang-tidy checks of scripts/test.sh; git lists the files the
# first two check.
# shellcheck disable=SC2034
LINT_PACKAGES=(clang-format shellcheck git clang-tidy)
# The benchmarks (docs/benchmarks.md): Google Benchmark; giflib, in the converter's list, to
# compare the GIF decoder with.
# shellcheck disable=SC2034
BENCH_PACKAGES=("${BUILD_TOOLS[@]}" libbenchmark-dev "${CONVERT_PACKAGES[@]}")
# scripts/convert_quality.sh: ImageMagick and Pillow, the converters it compares with.
# shellcheck disable=SC2034
QUALITY_PACKAGES=(imagemagick python3-pil)
# scripts/idle_cpu.sh: the window program under Xvfb driven by xdotool, and its pointer latency
# probe built against Xlib and XTest.
# shellcheck disable=SC2034
WINDOW_BENCH_PACKAGES=(xvfb xdotool libx11-dev libxtst-dev)
# The web page (scripts/web.sh): emscripten, node to run the build-time generator and to serve
# the folder, and the browsers the page's tests drive; the package's icons come from a native
# build (PROGRAM_PACKAGES). The page's converter is built from the sources of the converter's
# libraries (scripts/web_libs.sh: dpkg-dev unpacks them, the installed packages give their
# versions) and tested against the native converter.
# shellcheck disable=SC2034
WEB_PACKAGES=("${BUILD_TOOLS[@]}" emscripten nodejs chromium firefox-esr dpkg-dev
  "${CONVERT_PACKAGES[@]}")

# npm comes with nodesource's nodejs; Debian's nodejs needs Debian's npm package beside it.
ensure_npm() {
  command -v npm >/dev/null || ensure_packages npm
}
