#!/usr/bin/env bash
# Everything CI checks: that every include points down the layers (and that the check can fail),
# the format and the shell scripts, the tests with warnings as errors, the same optimised as a
# user builds it, the tests again under AddressSanitizer and UndefinedBehaviorSanitizer, the
# whole build linked with LTO (one definition of every name), clang-tidy's checks, the
# real-window suite under Xvfb, the Debian package, the web page in headless Chromium, a short
# run of each fuzz target, and that each script's package list is enough for what it builds. The
# builds are CMakePresets.json's. Every stage runs even when an earlier one failed; the exit
# status is non-zero when any failed. JOBS caps the parallel jobs of the builds and tests
# (default: one per core).
set -euo pipefail
ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$ROOT"
source scripts/packages.sh
ensure_packages "${TEST_PACKAGES[@]}" "${FUZZ_PACKAGES[@]}" "${BENCH_PACKAGES[@]}" \
  "${PACKAGE_CHECK_PACKAGES[@]}" "${WEB_PACKAGES[@]}" "${LINT_PACKAGES[@]}" strace
ensure_npm
JOBS=${JOBS:-$(nproc)}
failed=()

# A stage says how long it took, so that CI's time can be kept where it is spent.
stage() {
  local name=$1 start=$SECONDS
  shift
  echo "== $name"
  if ! "$@"; then
    echo "== $name: FAILED after $((SECONDS - start)) s"
    failed+=("$name")
    return 1
  fi
  echo "== $name: $((SECONDS - start)) s"
}

# A stage run beside the stages after it (one that leaves most of the machine to them), its
# output held until collect_beside prints it.
beside=()
stage_beside() {
  local log
  log=$(mktemp)
  { stage "$@" || echo "$1" >"$log.failed"; } >"$log" 2>&1 &
  beside+=("$!" "$log")
}
collect_beside() {
  local i log
  for ((i = 0; i < ${#beside[@]}; i += 2)); do
    log=${beside[i + 1]}
    wait "${beside[i]}" || true
    cat "$log"
    if [[ -f $log.failed ]]; then failed+=("$(<"$log.failed")"); fi
    rm -f "$log" "$log.failed"
  done
  beside=()
}

layers() {
  bash scripts/check_layers.sh && bash scripts/check_layers_test.sh
}

formatted() {
  git ls-files -z '*.cpp' '*.h' | xargs -0 clang-format --dry-run -Werror &&
    echo "every source as .clang-format lays it out"
}

shell_scripts() {
  { git ls-files -z '*.sh' && git ls-files -z scripts tests .ci | xargs -0 grep -lZ '^#!.*sh'; } |
    sort -zu | xargs -0 shellcheck -x &&
    echo "every shell script passes shellcheck"
}

# A preset configured, built and tested.
preset() {
  cmake --preset "$1" && cmake --build --preset "$1" -j "$JOBS" &&
    ctest --preset "$1" -j "$JOBS"
}

# clang-tidy's checks of .clang-tidy over every source of the dev build, tests included.
tidy() {
  [[ -f build-test/compile_commands.json ]] || { echo "build-test/ was not configured"; return 1; }
  run-clang-tidy -p build-test -j "$JOBS" -quiet \
    "$ROOT/(src|tests)/" >build-test/clang-tidy.log 2>&1 || {
    grep -E '(warning|error):' build-test/clang-tidy.log
    return 1
  }
  echo "clang-tidy: no finding"
}

# Everything linked whole: a type or function defined differently in two files fails the link.
lto() {
  cmake --preset lto && cmake --build --preset lto -j "$JOBS"
}

window_tests() {
  [[ -x build-test/morvin ]] || { echo "build-test/morvin was not built"; return 1; }
  ctest --preset window &&
    bash tests/xvfb/transient_test.sh build-test &&
    bash tests/xvfb/files_test.sh build-test
}

# Under a umask that would leave the package's directories to their owner alone.
debian_package() {
  (umask 077 && bash scripts/package.sh) && bash scripts/check_package.sh
}

# Each configuration from scratch, with the packages its script installs: run.sh's program,
# this script's tests, fuzz.sh's targets (one of them: they link alike) and the Debian
# package's build as debian/rules configures it, with debian/control's Build-Depends.
package_lists() {
  local JOBS=$(((JOBS + 3) / 4))
  export JOBS
  bash scripts/check_packages.sh "run.sh" "${PROGRAM_PACKAGES[*]}" -DCMAKE_BUILD_TYPE=Release \
    -DMORVIN_TESTS=OFF -- morvin morvin-convert &
  local run=$!
  CXX=clang++ bash scripts/check_packages.sh "fuzz.sh" "${FUZZ_PACKAGES[*]}" -DMORVIN_FUZZ=ON \
    -DMORVIN_SDL=OFF -DMORVIN_TESTS=OFF -- answer_fuzz &
  local fuzz=$!
  bash scripts/check_packages.sh "package.sh" "$(debian_build_depends | tr '\n' ' ') build-essential" \
    -DCMAKE_BUILD_TYPE=None -- all &
  local deb=$!
  local status=0
  bash scripts/check_packages.sh "test.sh" "${TEST_PACKAGES[*]}" -DMORVIN_WERROR=ON -- all ||
    status=1
  wait "$run" || status=1
  wait "$fuzz" || status=1
  wait "$deb" || status=1
  return "$status"
}

# The layer check's self-test walks copies of the tree on one core, beside the first builds.
stage_beside "layers: every include points down" layers
stage "format: clang-format --dry-run -Werror" formatted || true
stage "shellcheck of scripts/, tests/ and .ci/" shell_scripts || true
stage "tests, warnings as errors (build-test)" preset dev || true
collect_beside
stage "Release -O3 with the benchmarks, warnings as errors (build-release)" preset release-werror ||
  true
stage "tests under ASan and UBSan (build-asan)" preset asan || true
stage "one definition of every name: LTO with -Wodr as errors (build-lto)" lto || true
stage "clang-tidy's checks (build-test)" tidy || true
# The real windows wait at a person's pace, which leaves the machine to the package's builds.
stage_beside "Debian package (build-deb)" debian_package
stage "real windows under Xvfb (build-test)" window_tests || true
collect_beside
stage "the web page in headless Chromium (build-web)" bash tests/web/run.sh || true
stage "fuzz smoke, 30 s per target (build-fuzz)" bash scripts/fuzz.sh 30 || true
stage "package lists of run.sh, test.sh and fuzz.sh" package_lists || true

if ((${#failed[@]} > 0)); then
  printf 'FAILED: %s\n' "${failed[@]}"
  exit 1
fi
echo "all stages passed"
