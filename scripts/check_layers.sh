#!/usr/bin/env bash
# Fails on an include that points up: a folder of src/ may include only itself and the layers
# below it in src/LAYERS; morvin-convert (src/convert/) only itself and the formats.
set -euo pipefail
ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
mapfile -t layers < <(grep '^[a-z]' "$ROOT/src/LAYERS")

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
for layer in "${layers[@]}"; do
  [[ -d $ROOT/src/$layer ]] || { echo "src/LAYERS names $layer/, which src/ lacks"; status=1; }
  below+=("$layer")
  check "$layer" "${below[@]}" || status=1
done
check convert convert formats || status=1
for dir in "$ROOT"/src/*/; do
  name=$(basename "$dir")
  [[ $name == convert || " ${layers[*]} " == *" $name "* ]] ||
    { echo "src/$name/ is in no layer of src/LAYERS"; status=1; }
done
if ((status == 0)); then echo "layers: every include points down"; fi
exit "$status"
