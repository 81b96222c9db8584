#!/usr/bin/env bash
# Builds the project with warnings as errors (preset "ci") and runs the whole
# test suite through CTest, then the same suite in a build with
# AddressSanitizer and UndefinedBehaviorSanitizer (preset "asan",
# build-asan/), then every libFuzzer target for a bounded time (preset
# "fuzz", build-fuzz/, clang). Arguments go to the first CTest run.
#   VELA_SANITIZE_SUITE=0  skips the sanitizer build
#   VELA_FUZZ_SECONDS=N    seconds per fuzz target (default 60; 0 skips fuzzing)
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
bash "$root/scripts/deps.sh" clang libclang-rt-14-dev
VELA_PRESET=ci bash "$root/scripts/build.sh"
(cd "${VELA_BUILD_DIR:-$root/build}" &&
  QT_QPA_PLATFORM=offscreen ctest --output-on-failure --parallel "$(nproc)" "$@")

if [ "${VELA_SANITIZE_SUITE:-1}" != 0 ]; then
  echo "== the suite again with AddressSanitizer and UndefinedBehaviorSanitizer"
  # -O1 and line tables only (the preset): a quicker build, stack traces
  # still readable.
  VELA_PRESET=asan VELA_BUILD_DIR="$root/build-asan" bash "$root/scripts/build.sh"
  # One test at a time: the instrumented programs are slow, and tests that
  # talk to the simulator in real time should not also fight each other
  # for the two cores.
  (cd "$root/build-asan" &&
    ASAN_OPTIONS=detect_leaks=1:detect_stack_use_after_return=1 \
    UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
    LSAN_OPTIONS="suppressions=$root/tests/reliability/lsan_qt.supp:print_suppressions=0" \
    QT_QPA_PLATFORM=offscreen ctest --output-on-failure)
fi

fuzz_seconds="${VELA_FUZZ_SECONDS:-60}"
if [ "$fuzz_seconds" != 0 ]; then
  echo "== libFuzzer targets, ${fuzz_seconds}s each"
  (cd "$root" && cmake --preset fuzz)
  cmake --build "$root/build-fuzz" --parallel "$(nproc)" --target vela_fuzzers
  bash "$root/tests/fuzz/run_fuzzers.sh" "$root/build-fuzz" "$fuzz_seconds"
fi
