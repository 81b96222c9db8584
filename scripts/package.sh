#!/usr/bin/env bash
# Builds the Debian package veladisplay_<version>_amd64.deb into
# build/package/ (or $VELA_BUILD_DIR/package/) and prints its path.
# Installs what is missing (help2man for the manual pages, dpkg-dev for the
# shared-library dependencies), then builds only what the package holds.
#   sudo apt-get install ./build/package/veladisplay_*_amd64.deb
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${VELA_BUILD_DIR:-$root/build}"
bash "$root/scripts/deps.sh"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE="${VELA_BUILD_TYPE:-RelWithDebInfo}" \
  -DVELA_REQUIRE_MANPAGES=ON >/dev/null
cmake --build "$build" --parallel "$(nproc)" --target vela_package_files
rm -f "$build"/package/veladisplay_*.deb
(cd "$build" && cpack -G DEB --config CPackConfig.cmake >/dev/null)
ls "$build"/package/veladisplay_*.deb
