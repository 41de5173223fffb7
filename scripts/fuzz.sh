#!/usr/bin/env bash
# Builds the libFuzzer targets in build-fuzz/ and runs each for N seconds (default 30), all at
# once, on a copy of its seed corpus from tests/fuzz/corpus/<target>/. Fails when any target
# reports a finding: a crash, a sanitizer report, a leak, a timeout or running out of memory.
# Usage: scripts/fuzz.sh [seconds] [target...]   (targets: bsv, palette, gif, answer, picture, fit)
# FUZZ_BUILD_DIR names another build directory; JOBS caps the build's parallel jobs.
set -euo pipefail
ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$ROOT"
source scripts/packages.sh
ensure_packages "${FUZZ_PACKAGES[@]}"

DURATION=${1:-30}
shift || true
BUILD=$(realpath -m "${FUZZ_BUILD_DIR:-build-fuzz}")
cmake --preset fuzz -B "$BUILD"
cmake --build "$BUILD" -j "${JOBS:-$(nproc)}"

targets=("$@")
if ((${#targets[@]} == 0)); then
  for source in tests/fuzz/*_fuzz.cpp; do
    name=$(basename "$source")
    targets+=("${name%_fuzz.cpp}")
  done
fi

# Every input becomes a file; a memory file system keeps that quick. The targets' directories
# go into one of our own, removed at the end even when a target crashed and left its own.
scratch_root=/tmp
if [[ -d /dev/shm && -w /dev/shm ]]; then
  scratch_root=/dev/shm
fi
TMPDIR=$(mktemp -d "$scratch_root/morvin-fuzz-run-XXXXXX")
export TMPDIR
trap 'rm -rf "$TMPDIR"' EXIT

# Inputs as long as the largest file each reader takes in.
max_len() {
  case $1 in
    bsv) echo 65542 ;;
    gif) echo 32768 ;;
    palette) echo 32768 ;;
    picture) echo 65536 ;;
    *) echo 4096 ;;
  esac
}

RUNS="$BUILD/fuzz-runs"
rm -rf "$RUNS"
declare -A pids
for t in "${targets[@]}"; do
  [[ -x "$BUILD/${t}_fuzz" ]] || { echo "no fuzz target $t"; exit 2; }
  mkdir -p "$RUNS/$t/corpus"
  cp -r "tests/fuzz/corpus/$t/." "$RUNS/$t/corpus/"
  "$BUILD/${t}_fuzz" -max_total_time="$DURATION" -max_len="$(max_len "$t")" -timeout=10 \
    -rss_limit_mb=2048 -print_final_stats=1 -artifact_prefix="$RUNS/$t/" "$RUNS/$t/corpus" >"$RUNS/$t/log" 2>&1 &
  pids[$t]=$!
done

failed=()
for t in "${targets[@]}"; do
  status=0
  wait "${pids[$t]}" || status=$?
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$RUNS/$t/log" | tail -n 1)
  if ((status == 0)); then
    echo "$t: ${runs:-?} executions in $DURATION s, no findings"
  else
    echo "$t: FINDING (exit status $status) after ${runs:-?} executions; log $RUNS/$t/log"
    grep -E '^(==[0-9]+==ERROR|SUMMARY|.*runtime error)' "$RUNS/$t/log" | head -n 5 || true
    ls "$RUNS/$t"/crash-* "$RUNS/$t"/timeout-* "$RUNS/$t"/leak-* "$RUNS/$t"/oom-* 2>/dev/null || true
    failed+=("$t")
  fi
done

if ((${#failed[@]} > 0)); then
  echo "fuzzing found faults in: ${failed[*]}"
  exit 1
fi
