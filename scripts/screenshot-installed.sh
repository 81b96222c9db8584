#!/usr/bin/env bash
# Retakes docs/screenshots/installed-station.png: the installed package's
# station started the way the desktop menu starts it (the Exec line of its
# menu entry, split without a shell), under Xvfb with a window manager, while
# the installed vela-sim plays the demo's simulated device on a
# pseudo-terminal. HOME is a fresh folder, so the station starts as on a new
# account and works in ~/VELADisplay.
# Needs the package installed (scripts/package.sh, then
# apt-get install ./build/package/veladisplay_*_amd64.deb).
#   bash scripts/screenshot-installed.sh [OUTPUT_FILE]
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
out="${1:-$root/docs/screenshots/installed-station.png}"
entry=/usr/share/applications/example.corvanta.VELADisplay.desktop
[ -f "$entry" ] || { echo "screenshot-installed: $entry missing; install the package first" >&2; exit 1; }
bash "$root/scripts/deps.sh" xvfb openbox xdotool imagemagick python3
source "$root/scripts/screenshot-common.sh"
screenshots_under_xvfb 1600x900 "$0" "$out"
screenshots_workspace

# The Exec line as a launcher reads it: words split, quotes removed, no
# shell expansion (the station itself expands the "~").
mapfile -t command < <(python3 - "$entry" <<'PY'
import shlex, sys
for line in open(sys.argv[1]):
    if line.startswith('Exec='):
        print('\n'.join(shlex.split(line[5:].strip())))
        break
PY
)
[ "${command[0]:-}" = veladisplay ] || { echo "screenshot-installed: unexpected Exec line" >&2; exit 1; }

start_window_manager
start_simulated_device /usr/bin/vela-sim --tags 5 --rate 10 --seed 7
mkdir -p "$work/home"
# As scripts/demo.sh: the simulated port is offered and connected to.
(cd / && HOME="$work/home" VELA_SERIAL_PORTS="$port" VELA_DEMO_PORT="$port" \
  "${command[@]}" >"$work/station.log" 2>&1) &
pids+=($!)

wait_for_station_window "$work/station.log"
sleep 12
[ -d "$work/home/VELADisplay/Logs" ] || { echo "screenshot-installed: no ~/VELADisplay/Logs" >&2; exit 1; }
import -window root "$out"
echo "wrote $out"
