#!/usr/bin/env bash
# Fails on an include that points up: a folder of src/ may include only itself and what
# src/LAYERS allows it (the core's folders those on the lines before theirs, the leaves and
# roots those named after their colon), and its tests in tests/<folder>/ the same and the test
# harness. Includes are named from src/, never relative, so that each one says which layer it
# reaches; a tool never includes another tool; and the window system's headers stay in the
# host that wraps them.
#
#   scripts/check_layers.sh [tree]   (default: this checkout; scripts/check_layers_test.sh
#                                     runs it on planted copies)
set -euo pipefail
ROOT=$(cd "${1:-$(dirname "${BASH_SOURCE[0]}")/..}" && pwd)

sources() {  # every source file of src/, or of one of its folders; tests/ as the second argument
  local dir="$ROOT/${2:-src}${1:+/$1}"
  [[ -d $dir ]] || return 0
  find "$dir" \( -name '*.h' -o -name '*.cpp' \) -print | sort
}

check() {  # src or tests, the folder, then the folders it may include
  local tree=$1 folder=$2
  shift 2
  local allowed=" $* " file line target status=0
  [[ $tree == tests ]] && allowed+="harness "
  while IFS= read -r file; do
    while IFS= read -r line; do
      target=${line#*\"}
      target=${target%%/*}
      if [[ $allowed != *" $target "* ]]; then
        echo "${file#"$ROOT"/}: $folder/ includes $target/: ${line#*:}"
        status=1
      fi
    done < <(grep -n '^#include "[a-z_]*/' "$file" || true)
  done < <(sources "$folder" "$tree")
  return "$status"
}

# Each tool stands on the frame alone: a file of tools/ includes nothing of tools/ but the
# folder's own tools.h.
tools_apart() {
  local file line status=0
  while IFS= read -r file; do
    while IFS= read -r line; do
      echo "${file#"$ROOT"/}: a tool includes another tool: ${line#*:}"
      status=1
    done < <(grep -nE '^[[:space:]]*#[[:space:]]*include[[:space:]]*"tools/' "$file" |
      grep -v '"tools/tools\.h"' || true)
  done < <(sources tools)
  return "$status"
}

# Fails on an include matching the pattern in any file of src/ outside the given folder (none:
# anywhere).
confine() {  # what, pattern, folder it belongs to
  local what=$1 pattern=$2 home=${3:-} file status=0
  while IFS= read -r file; do
    [[ -n $home && $file == "$ROOT/src/$home/"* ]] && continue
    while IFS= read -r line; do
      echo "${file#"$ROOT"/}: $what: ${line#*:}"
      status=1
    done < <(grep -nE "$pattern" "$file" || true)
  done < <(sources)
  return "$status"
}

status=0
below=()
named=()
while IFS= read -r entry; do
  if [[ $entry == *:* ]]; then
    folders=("${entry%%:*}")
  else
    read -ra folders <<<"$entry"
  fi
  for folder in "${folders[@]}"; do
    named+=("$folder")
    [[ -d $ROOT/src/$folder ]] || { echo "src/LAYERS names $folder/, which src/ lacks"; status=1; }
    for tree in src tests; do
      if [[ $entry == *:* ]]; then
        read -ra uses <<<"${entry#*:}"
        check "$tree" "$folder" "$folder" "${uses[@]}" || status=1
      else
        # Folders on one line are beside each other: neither includes the other.
        check "$tree" "$folder" "${below[@]}" "$folder" || status=1
      fi
    done
  done
  [[ $entry == *:* ]] || below+=("${folders[@]}")
done < <(grep '^[a-z]' "$ROOT/src/LAYERS")
for dir in "$ROOT"/src/*/; do
  name=$(basename "$dir")
  [[ " ${named[*]} " == *" $name "* ]] || { echo "src/$name/ is in no layer of src/LAYERS"; status=1; }
done
tools_apart || status=1
confine "a relative include (name it from src/)" '^[[:space:]]*#[[:space:]]*include[[:space:]]*"\.' ||
  status=1
confine "SDL outside hosts/sdl/" '^[[:space:]]*#[[:space:]]*include[[:space:]]*[<"]SDL' hosts/sdl ||
  status=1
confine "X11 outside hosts/sdl/" '^[[:space:]]*#[[:space:]]*include[[:space:]]*[<"]X11/' hosts/sdl ||
  status=1
confine "emscripten outside hosts/web/" \
  '^[[:space:]]*#[[:space:]]*include[[:space:]]*[<"]emscripten' hosts/web || status=1
if ((status == 0)); then echo "layers: every include points down"; fi
exit "$status"
