#!/usr/bin/env bash
# Builds the Debian packages into build-deb/: morvin_VERSION_ARCH.deb and its morvin-dbgsym,
# from debian/ with debhelper (dpkg-buildpackage -b), the build dependencies installed from
# debian/control first. The source tree goes into build-deb/morvin_UPSTREAM.orig.tar.xz (the
# files git tracks, and new ones it does not ignore, as they are in the working tree), unpacked
# with debian/ into build-deb/morvin-UPSTREAM/ to build: nothing is written beside the tree.
# Every time stamp is SOURCE_DATE_EPOCH, taken from debian/changelog's newest entry.
set -euo pipefail
ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$ROOT"
source scripts/packages.sh
ensure_packages "${PACKAGE_BUILD_PACKAGES[@]}"

# The build dependencies, unless dpkg-checkbuilddeps finds them all.
if ! dpkg-checkbuilddeps 2>/dev/null; then
  sudo=()
  ((EUID == 0)) || sudo=(sudo)
  "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get update -q
  "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get build-dep -y -q --no-install-recommends ./
fi

version=$(dpkg-parsechangelog -S Version)
upstream=${version%-*}
SOURCE_DATE_EPOCH=$(dpkg-parsechangelog -S Timestamp)
export SOURCE_DATE_EPOCH
out=$ROOT/build-deb
rm -rf "$out"
mkdir -p "$out"

# The same archive whatever the clone's path, umask, owner or file times.
orig=$out/morvin_$upstream.orig.tar.xz
git ls-files -z --cached --others --exclude-standard |
  while IFS= read -r -d '' file; do [[ -e $file || -L $file ]] && printf '%s\0' "$file"; done |
  LC_ALL=C tar --create --null --files-from=- --sort=name --format=gnu \
    --transform="s|^|morvin-$upstream/|" --mtime="@$SOURCE_DATE_EPOCH" --owner=0 --group=0 \
    --numeric-owner --mode='u=rwX,go=rX' |
  xz -6 --threads=1 >"$orig"

tree=$out/morvin-$upstream
tar --extract --file="$orig" --directory="$out"
(cd "$tree" && dpkg-buildpackage -b -us -uc -j"${JOBS:-$(nproc)}")
rm -rf "$tree"
ls "$out"/*.deb
