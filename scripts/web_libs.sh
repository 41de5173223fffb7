#!/usr/bin/env bash
# Builds morvin-convert's picture libraries for the page: zlib, libspng, giflib, libjpeg-turbo and
# libimagequant, static for wasm with emcc, from Debian's own sources of the versions the native
# converter links. Their headers and archives go to the given folder's include/ and lib/; a rerun
# with the same versions builds nothing.
#
#   scripts/web_libs.sh FOLDER     (as root on a fresh Debian 12 it adds the source entries)
set -euo pipefail
ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
OUT=$(mkdir -p "$1" && cd "$1" && pwd)
JOBS=${JOBS:-4}
# The binary packages the native converter links; their sources are built.
BINARIES=(zlib1g libspng0 libgif7 libjpeg62-turbo libimagequant0)
source "$ROOT/scripts/packages.sh"

versions() {  # each source package with the version of the installed binary package
  dpkg-query -W -f '${source:Package}=${source:Version}\n' "${BINARIES[@]}"
}

# The deb-src entries for the mirrors the binary packages come from.
add_sources() {
  local list=/etc/apt/sources.list.d/debian.sources
  local entry=/etc/apt/sources.list.d/morvin-src.sources
  [[ -f $entry ]] && return 0
  grep -q '^Types:.*deb-src' "$list" 2>/dev/null && return 0
  ((EUID == 0)) || { echo "as root, add deb-src entries for $list" >&2; return 1; }
  sed 's/^Types: deb$/Types: deb-src/' "$list" >"$entry"
  DEBIAN_FRONTEND=noninteractive apt-get update -q
}

ensure_packages "${WEB_PACKAGES[@]}"
wanted=$(versions)
# The versions and this script's own files: a change to either builds again.
wanted+=$'\n'$(cat "${BASH_SOURCE[0]}" "$ROOT"/scripts/web_libs/* | sha256sum)
if [[ -f $OUT/versions && $(cat "$OUT/versions") == "$wanted" ]]; then exit 0; fi
add_sources

rm -rf "${OUT:?}"/{src,obj,include,lib,versions}
mkdir -p "$OUT/src" "$OUT/include" "$OUT/lib"
(cd "$OUT/src" && mapfile -t packages < <(versions) && apt-get source -q --download-only "${packages[@]}" >/dev/null &&
  for dsc in *.dsc; do dpkg-source --no-check -x "$dsc" >/dev/null; done)
tree() { find "$OUT/src" -maxdepth 1 -type d -name "$1-*" | head -1; }

# The C files of a library compiled one by one and archived: those that build with no configure
# step.
archive() {  # name, folder, cflags..., -- , sources...
  local name=$1 dir=$2 objs=() pids=() src pid
  shift 2
  local flags=()
  while [[ $1 != -- ]]; do flags+=("$1"); shift; done
  shift
  mkdir -p "$OUT/obj/$name"
  for src in "$@"; do
    emcc -O2 "${flags[@]}" -c "$dir/$src" -o "$OUT/obj/$name/$(basename "$src" .c).o" &
    pids+=($!)
    objs+=("$OUT/obj/$name/$(basename "$src" .c).o")
    while (($(jobs -rp | wc -l) >= JOBS)); do sleep 0.05; done
  done
  for pid in "${pids[@]}"; do wait "$pid"; done
  emar rcs "$OUT/lib/lib$name.a" "${objs[@]}"
}

zlib=$(tree zlib)
archive z "$zlib" -DHAVE_UNISTD_H -- adler32.c compress.c crc32.c deflate.c gzclose.c gzlib.c gzread.c gzwrite.c \
  infback.c inffast.c inflate.c inftrees.c trees.c uncompr.c zutil.c
cp "$zlib/zlib.h" "$zlib/zconf.h" "$OUT/include/"

spng=$(tree libspng)
archive spng "$spng/spng" -I"$OUT/include" -DSPNG_STATIC -- spng.c
cp "$spng/spng/spng.h" "$OUT/include/"

gif=$(tree giflib)
archive gif "$gif" -- dgif_lib.c egif_lib.c gifalloc.c gif_err.c gif_font.c gif_hash.c openbsd-reallocarray.c \
  quantize.c
cp "$gif/gif_lib.h" "$OUT/include/"

# libimagequant as Debian builds it for amd64, with its SSE colour distance (wasm's SIMD runs
# the same operations in the same order, so the palettes come out the same) but without OpenMP:
# the converter runs it on one thread anyway; and with glibc's sort (scripts/web_libs/glibc.c).
# Its check for SSE knows only x86.
iq=$(tree libimagequant)
sed -i 's/^#if (defined(__x86_64__) || defined(__amd64) || defined(_WIN64))$/& || defined(__wasm_simd128__)/' \
  "$iq/libimagequant.c"
grep -q '__wasm_simd128__' "$iq/libimagequant.c"
archive imagequant "$iq" -std=c99 -DNDEBUG -DUSE_SSE=1 -msse -msimd128 -Dqsort=morvin_glibc_qsort -- blur.c kmeans.c \
  libimagequant.c mediancut.c mempool.c nearest.c pam.c
emcc -O2 -c "$ROOT/scripts/web_libs/glibc.c" -o "$OUT/obj/imagequant/glibc.o"
emar rs "$OUT/lib/libimagequant.a" "$OUT/obj/imagequant/glibc.o"
cp "$iq/libimagequant.h" "$OUT/include/"

# libjpeg-turbo configures its headers with CMake, whose size probe misreads wasm's size_t (4
# bytes, as long); wasm has no SIMD code of its own for it, and its C code gives the same pixels.
jpeg=$(tree libjpeg-turbo)
emcmake cmake -S "$jpeg" -B "$OUT/obj/jpeg" -G Ninja -DCMAKE_BUILD_TYPE=Release -DWITH_SIMD=OFF \
  -DENABLE_SHARED=OFF -DWITH_TURBOJPEG=OFF -DWITH_JAVA=OFF -DHAVE_SIZE_T=TRUE -DSIZE_T=4 \
  -DHAVE_UNSIGNED_LONG=TRUE -DUNSIGNED_LONG=4 >/dev/null
cmake --build "$OUT/obj/jpeg" -j "$JOBS" --target jpeg-static >/dev/null
cp "$OUT/obj/jpeg/libjpeg.a" "$OUT/lib/"
cp "$OUT/obj/jpeg/jconfig.h" "$jpeg/jpeglib.h" "$jpeg/jmorecfg.h" "$jpeg/jerror.h" "$OUT/include/"

echo "$wanted" >"$OUT/versions"
