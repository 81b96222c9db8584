#!/usr/bin/env bash
# Builds the station and starts it. Its configuration files and ./Logs/ live
# in the working folder $VELA_WORKDIR (default ~/VELADisplay).
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
bash "$root/scripts/deps.sh"
bash "$root/scripts/build.sh"
workdir="${VELA_WORKDIR:-$HOME/VELADisplay}"
mkdir -p "$workdir/Logs"
cd "$workdir"
exec "${VELA_BUILD_DIR:-$root/build}/veladisplay" "$@"
