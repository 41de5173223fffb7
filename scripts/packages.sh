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

# shellcheck disable=SC2034 # used by the scripts that source this file
# The program and morvin-convert (libspng, giflib, libimagequant and libjpeg are the
# converter's).
BUILD_PACKAGES=(build-essential cmake ninja-build libsdl2-dev libgtest-dev
  libbenchmark-dev libspng-dev libgif-dev libimagequant-dev libjpeg62-turbo-dev)
# shellcheck disable=SC2034
TEST_PACKAGES=(xvfb xdotool imagemagick giflib-tools gifsicle clang time)
# shellcheck disable=SC2034
BENCH_PACKAGES=(xvfb xdotool libx11-dev libxtst-dev)
