#!/usr/bin/env bash
# Fails on an include that points up: a folder of src/ may include only itself and what
# src/LAYERS allows it (the core's folders those listed before them, the leaves and roots those
# named after their colon).
set -euo pipefail
ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)

check() {  # folder, then the folders it may include
  local folder=$1
  shift
  local allowed=" $* " file line target status=0
  while IFS= read -r file; do
    while IFS= read -r line; do
      target=${line#*\"}
      target=${target%%/*}
      if [[ $allowed != *" $target "* ]]; then
        echo "${file#"$ROOT"/}: $folder/ includes $target/: ${line#*:}"
        status=1
      fi
    done < <(grep -n '^#include "[a-z_]*/' "$file" || true)
  done < <(find "$ROOT/src/$folder" -name '*.h' -o -name '*.cpp' | sort)
  return "$status"
}

status=0
below=()
named=()
while IFS= read -r entry; do
  folder=${entry%%:*}
  named+=("$folder")
  [[ -d $ROOT/src/$folder ]] || { echo "src/LAYERS names $folder/, which src/ lacks"; status=1; }
  if [[ $entry == *:* ]]; then
    read -ra uses <<<"${entry#*:}"
    check "$folder" "$folder" "${uses[@]}" || status=1
  else
    below+=("$folder")
    check "$folder" "${below[@]}" || status=1
  fi
done < <(grep '^[a-z]' "$ROOT/src/LAYERS")
for dir in "$ROOT"/src/*/; do
  name=$(basename "$dir")
  [[ " ${named[*]} " == *" $name "* ]] || { echo "src/$name/ is in no layer of src/LAYERS"; status=1; }
done
if ((status == 0)); then echo "layers: every include points down"; fi
exit "$status"
