#!/usr/bin/env bash
# Proves that a package list is enough for a configuration: configures it from scratch, builds
# it under strace and checks that every installed file the compilers and linkers opened belongs
# to a package of the list, to one they depend on, or to the base system. (The configure step is
# left out of the trace: CMake looks for many optional tools and libraries and reads whatever is
# there.)
#
#   scripts/check_packages.sh NAME "PACKAGE..." CMAKE-ARGS... -- TARGET...
set -euo pipefail
name=$1 packages=$2
shift 2
cmake_args=()
while (($# > 0)) && [[ $1 != -- ]]; do
  cmake_args+=("$1")
  shift
done
shift || true
targets=("$@")
ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# The packages the list brings: itself, everything it depends on, and the required base.
declare -A have provides
while read -r pkg provided; do
  for v in ${provided//,/ }; do [[ $v == \(* || $v == *\) || $v == =* ]] || provides[$v]+=" $pkg"; done
done < <(dpkg-query -W -f='${Package} ${Provides}\n' | sed 's/([^)]*)//g')
read -ra queue <<<"$packages"
mapfile -t -O "${#queue[@]}" queue < <(dpkg-query -W -f='${Package} ${Priority} ${Essential}\n' |
  awk '$2 == "required" || $3 == "yes" { print $1 }')
while ((${#queue[@]} > 0)); do
  pkg=${queue[0]%%:*}
  queue=("${queue[@]:1}")
  [[ -n ${have[$pkg]:-} ]] && continue
  if ! dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q 'ok installed'; then
    for real in ${provides[$pkg]:-}; do queue+=("$real"); done
    continue
  fi
  have[$pkg]=1
  deps=$(dpkg-query -W -f='${Depends}, ${Pre-Depends}' "$pkg" | sed 's/([^)]*)//g; s/:any//g')
  for dep in ${deps//[,|]/ }; do queue+=("$dep"); done
done

(cd "$work" && cmake -S "$ROOT" -B "$work/build" -G Ninja "${cmake_args[@]}" >/dev/null &&
  strace -f -qq -e trace=openat,execve -o "$work/trace.build" \
    cmake --build "$work/build" -j "${JOBS:-6}" --target "${targets[@]}" >/dev/null)

# Files opened or run that exist, outside the source and build trees. The linker's plugin (the
# LLVM one, with its library) and the locale files are read when present and never needed; CMake
# takes LLVM's archiver with clang when it is installed, and binutils' otherwise.
grep -hoE '^[0-9]+ +(openat\([^"]*|execve\()"[^"]+"[^=]*= [0-9]+' "$work/trace.build" |
  sed -E 's/^[^"]*"([^"]+)".*/\1/' | grep -E '^/(usr|lib)/' | grep -v '/bfd-plugins/' | sort -u |
  while read -r f; do [[ -f $f ]] && realpath "$f"; done | grep -vE '^/etc/|/libLLVM-|/locale/|/llvm-(ar|ranlib)$' |
  sort -u >"$work/files"

# Owners of every file at once; dpkg knows some under /lib only.
{
  xargs -a "$work/files" dpkg -S 2>/dev/null || true
  sed 's|^/usr/lib/|/lib/|' "$work/files" | xargs dpkg -S 2>/dev/null | sed 's|: /lib/|: /usr/lib/|' || true
} | grep -v '^diversion' >"$work/owners"

missing=()
declare -A seen owned
while IFS= read -r line; do
  f=${line#*: }
  owned[$f]=1
  ok=no
  for o in ${line%%: *}; do
    o=${o%,}
    [[ -n ${have[${o%%:*}]:-} ]] && ok=yes
  done
  [[ $ok == yes ]] && continue
  for o in ${line%%: *}; do
    o=${o%,}
    o=${o%%:*}
    [[ -n ${seen[$o]:-} ]] && continue
    seen[$o]=1
    missing+=("$o (for $f)")
  done
done <"$work/owners"
unowned=0
while read -r f; do [[ -n ${owned[$f]:-} ]] || unowned=$((unowned + 1)); done <"$work/files"

if ((${#missing[@]} > 0)); then
  echo "$name: the package list lacks:"
  printf '  %s\n' "${missing[@]}"
  exit 1
fi
echo "$name: $(wc -l <"$work/files") installed files used, all from its packages ($unowned owned by none)"
