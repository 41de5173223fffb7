#!/usr/bin/env bash
# Proves scripts/check_layers.sh able to fail: the tree as it is must pass, and a copy of src/
# and tests/ with one bad include planted, of each kind the rule forbids, must fail naming the
# planted file.
set -euo pipefail
ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

status=0
bash "$ROOT/scripts/check_layers.sh" "$ROOT" >/dev/null || {
  echo "the tree itself fails the layer rule"
  status=1
}

# Each case: the file the include is planted in, then the include.
cases=(
  'src/machine/screen.cpp|#include "program/program.h"'
  'src/tools/block.cpp|#include "hosts/sdl/sdl_backend.h"'
  'src/hosts/pacer.cpp|#include "program/program.h"'
  'src/convert/mapping.cpp|#include "machine/machine.h"'
  'src/formats/bsv.cpp|#include "posix/io.h"'
  'src/posix/io.cpp|#include "formats/errors.h"'
  'src/hosts/pacer.cpp|#include "posix/fd.h"'
  'src/loadsave/mrg.cpp|#include "tools/tools.h"'
  'src/frame/toolframe.cpp|#include "loadsave/loadsave.h"'
  'src/tools/line.cpp|#include "tools/box.h"'
  'tests/formats/formats_test.cpp|#include "loadsave/gif_test_util.h"'
  'tests/machine/mouse_test.cpp|#include "program/program.h"'
  'src/program/report.cpp|#include "../app/app.h"'
  'src/tools/flip.cpp|#include "./tools.h"'
  'src/tools/zoom.cpp|#include <SDL.h>'
  'src/hosts/scaler.cpp|#include <SDL2/SDL_video.h>'
  'src/program/input.cpp|#include <X11/Xlib.h>'
  'src/hosts/sdl/x11_watch.cpp|#include <emscripten/emscripten.h>'
)
for entry in "${cases[@]}"; do
  file=${entry%%|*}
  include=${entry#*|}
  rm -rf "$work/tree"
  mkdir "$work/tree"
  cp -r "$ROOT/src" "$ROOT/tests" "$work/tree/"
  printf '%s\n' "$include" >>"$work/tree/$file"
  if output=$(bash "$ROOT/scripts/check_layers.sh" "$work/tree" 2>&1); then
    echo "not caught: $include in $file"
    status=1
  elif [[ $output != *"$file"* ]]; then
    echo "caught without naming $file: $include"
    status=1
  fi
done
if ((status == 0)); then echo "layer check: the tree passes, each of ${#cases[@]} planted includes fails"; fi
exit "$status"
