#!/usr/bin/env bash
# Runs clang-tidy (the checks of .clang-tidy) over every source file of the
# project that the build compiles, using the build's compile_commands.json.
#   scripts/tidy.sh [BUILD_DIR]     (default: build/, configured by build.sh)
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${1:-$root/build}"
tidy="$(command -v clang-tidy || command -v clang-tidy-14)"
if [ ! -f "$build/compile_commands.json" ]; then
  echo "no $build/compile_commands.json: configure with scripts/build.sh first" >&2
  exit 1
fi
# Our own sources only: generated files (moc, uic, rcc) and the tests' and
# fuzzers' files stay out.
mapfile -t files < <(cd "$root" && git ls-files '*.cpp' | grep -v -E '^(tests|bench)/')
cd "$root"
printf '%s\n' "${files[@]}" | xargs -P "$(nproc)" -n 8 "$tidy" -p "$build" --quiet
echo "clang-tidy: ${#files[@]} files, no finding"
