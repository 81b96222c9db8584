#!/usr/bin/env bash
# Configures and builds the project with a preset of CMakePresets.json:
# "default" into build/ unless VELA_PRESET names another (ci, asan, fuzz).
# VELA_BUILD_DIR builds elsewhere, VELA_BUILD_TYPE sets the build type;
# further arguments go to the configure step.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
preset="${VELA_PRESET:-default}"
configure=(--preset "$preset")
if [ -n "${VELA_BUILD_DIR:-}" ]; then
  configure+=(-B "$VELA_BUILD_DIR")
fi
if [ -n "${VELA_BUILD_TYPE:-}" ]; then
  configure+=("-DCMAKE_BUILD_TYPE=$VELA_BUILD_TYPE")
fi
(cd "$root" && cmake "${configure[@]}" "$@")
case "$preset" in
  asan) default_build="$root/build-asan" ;;
  fuzz) default_build="$root/build-fuzz" ;;
  *) default_build="$root/build" ;;
esac
build="${VELA_BUILD_DIR:-$default_build}"
cmake --build "$build" --parallel "$(nproc)"
