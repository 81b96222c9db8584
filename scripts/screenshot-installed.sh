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

if [ -z "${VELA_SCREENSHOTS_INNER:-}" ]; then
  exec env VELA_SCREENSHOTS_INNER=1 xvfb-run -a -s "-screen 0 1600x900x24" bash "$0" "$out"
fi

work="$(mktemp -d)"
pids=()
cleanup() { for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done; rm -rf "$work"; }
trap cleanup EXIT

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

openbox >/dev/null 2>&1 &
pids+=($!)
/usr/bin/vela-sim --tags 5 --rate 10 --seed 7 >"$work/sim.out" &
pids+=($!)
for _ in $(seq 1 50); do [ -s "$work/sim.out" ] && break; sleep 0.1; done
port="$(head -n 1 "$work/sim.out")"
[ -n "$port" ] || { echo "screenshot-installed: the simulator did not start" >&2; exit 1; }
mkdir -p "$work/home"
# As scripts/demo.sh: the simulated port is offered and connected to.
(cd / && HOME="$work/home" VELA_SERIAL_PORTS="$port" VELA_DEMO_PORT="$port" \
  "${command[@]}" >"$work/station.log" 2>&1) &
pids+=($!)

window=""
for _ in $(seq 1 100); do
  window="$(xdotool search --name 'KV-LOCS1|VELA' 2>/dev/null | head -n 1 || true)"
  [ -n "$window" ] && break
  sleep 0.2
done
[ -n "$window" ] || { echo "screenshot-installed: no window" >&2; cat "$work/station.log" >&2; exit 1; }
sleep 12
[ -d "$work/home/VELADisplay/Logs" ] || { echo "screenshot-installed: no ~/VELADisplay/Logs" >&2; exit 1; }
import -window root "$out"
echo "wrote $out"
