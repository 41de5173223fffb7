#!/usr/bin/env bash
# Everything CI checks: that every include points down the layers, the tests with warnings as
# errors, the tests again under AddressSanitizer and UndefinedBehaviorSanitizer, the real-window
# suite under Xvfb, the web page in headless Chromium, a short run of each fuzz target, and that
# each script's package list is enough for what it builds. Every stage runs even when an earlier
# one failed; the exit status is non-zero when any failed. JOBS caps the parallel jobs of the
# builds and tests (default: one per core).
set -euo pipefail
ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$ROOT"
source scripts/packages.sh
ensure_packages "${TEST_PACKAGES[@]}" "${FUZZ_PACKAGES[@]}" "${WEB_PACKAGES[@]}" strace
ensure_npm
JOBS=${JOBS:-$(nproc)}
failed=()

stage() {
  local name=$1
  shift
  echo "== $name"
  if ! "$@"; then
    echo "== $name: FAILED"
    failed+=("$name")
    return 1
  fi
}

tests_werror() {
  cmake -S . -B build-test -G Ninja -DMORVIN_WERROR=ON &&
    cmake --build build-test -j "$JOBS" &&
    ctest --test-dir build-test --output-on-failure -j "$JOBS" --timeout 300 -LE window
}

tests_sanitized() {
  cmake -S . -B build-asan -G Ninja -DMORVIN_SANITIZE=ON -DMORVIN_SDL=OFF &&
    cmake --build build-asan -j "$JOBS" &&
    ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
      ctest --test-dir build-asan --output-on-failure -j "$JOBS" --timeout 600
}

window_tests() {
  [[ -x build-test/morvin ]] || { echo "build-test/morvin was not built"; return 1; }
  ctest --test-dir build-test --output-on-failure --timeout 600 -L window &&
    bash tests/xvfb/transient_test.sh build-test &&
    bash tests/xvfb/files_test.sh build-test
}

# Each configuration from scratch, with the packages its script installs: run.sh's program,
# this script's tests and fuzz.sh's targets (one of them: they link alike).
package_lists() {
  local JOBS=$(((JOBS + 1) / 3))
  export JOBS
  bash scripts/check_packages.sh "run.sh" "${PROGRAM_PACKAGES[*]}" -DCMAKE_BUILD_TYPE=Release \
    -DMORVIN_TESTS=OFF -- morvin morvin-convert &
  local run=$!
  CXX=clang++ bash scripts/check_packages.sh "fuzz.sh" "${FUZZ_PACKAGES[*]}" -DMORVIN_FUZZ=ON \
    -DMORVIN_SDL=OFF -DMORVIN_TESTS=OFF -- answer_fuzz &
  local fuzz=$!
  local status=0
  bash scripts/check_packages.sh "test.sh" "${TEST_PACKAGES[*]}" -DMORVIN_WERROR=ON -- all ||
    status=1
  wait "$run" || status=1
  wait "$fuzz" || status=1
  return "$status"
}

stage "layers: every include points down" bash scripts/check_layers.sh || true
stage "tests, warnings as errors (build-test)" tests_werror || true
stage "tests under ASan and UBSan (build-asan)" tests_sanitized || true
stage "real windows under Xvfb (build-test)" window_tests || true
stage "the web page in headless Chromium (build-web)" bash tests/web/run.sh || true
stage "fuzz smoke, 30 s per target (build-fuzz)" bash scripts/fuzz.sh 30 || true
stage "package lists of run.sh, test.sh and fuzz.sh" package_lists || true

if ((${#failed[@]} > 0)); then
  printf 'FAILED: %s\n' "${failed[@]}"
  exit 1
fi
echo "all stages passed"
