#!/usr/bin/env bash
# Everything CI checks: the tests with warnings as errors, the tests again under AddressSanitizer
# and UndefinedBehaviorSanitizer, the real program in a window under Xvfb, and a short run of
# each fuzz target. Every stage runs even when an earlier one failed; the exit status is non-zero
# when any failed.
set -euo pipefail
ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$ROOT"
source scripts/packages.sh
ensure_packages "${BUILD_PACKAGES[@]}" "${TEST_PACKAGES[@]}"
JOBS=$(nproc)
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
    ctest --test-dir build-test --output-on-failure -j "$JOBS" --timeout 300
}

tests_sanitized() {
  cmake -S . -B build-asan -G Ninja -DMORVIN_SANITIZE=ON -DMORVIN_SDL=OFF &&
    cmake --build build-asan -j "$JOBS" &&
    ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
      ctest --test-dir build-asan --output-on-failure -j "$JOBS" --timeout 600
}

window_test() {
  [[ -x build-test/morvin ]] || { echo "build-test/morvin was not built"; return 1; }
  bash tests/xvfb/window_test.sh build-test &&
    bash tests/xvfb/transient_test.sh build-test &&
    bash tests/xvfb/files_test.sh build-test
}

stage "tests, warnings as errors (build-test)" tests_werror || true
stage "tests under ASan and UBSan (build-asan)" tests_sanitized || true
stage "real window under Xvfb" window_test || true
stage "fuzz smoke, 30 s per target (build-fuzz)" bash scripts/fuzz.sh 30 || true

if ((${#failed[@]} > 0)); then
  printf 'FAILED: %s\n' "${failed[@]}"
  exit 1
fi
echo "all stages passed"
