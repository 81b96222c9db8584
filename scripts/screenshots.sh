#!/usr/bin/env bash
# Retakes the README's screenshots of the station: a real window under Xvfb
# (with a window manager, so the station opens maximised as on a desktop),
# fed by the simulated device over its real serial path, over a generated
# floor plan. Needs a built tree (scripts/build.sh) and, beyond deps.sh,
# xvfb, openbox, xdotool and imagemagick (installed when missing).
#   bash scripts/screenshots.sh [OUTPUT_DIR]     (default docs/screenshots)
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${VELA_BUILD_DIR:-$root/build}"
out="$(cd "${1:-$root/docs/screenshots}" && pwd)"
bash "$root/scripts/deps.sh" xvfb openbox xdotool imagemagick

if [ -z "${VELA_SCREENSHOTS_INNER:-}" ]; then
  exec env VELA_SCREENSHOTS_INNER=1 xvfb-run -a -s "-screen 0 1920x1080x24" bash "$0" "$out"
fi

work="$(mktemp -d)"
pids=()
cleanup() { for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done; rm -rf "$work"; }
trap cleanup EXIT

# A floor plan 17 m x 7 m at 100 pixels per metre; the anchors' origin is
# the pixel (100, 650).
convert -size 1700x700 xc:'#f7f4ec' -fill none -stroke '#3a3a44' -strokewidth 10 \
  -draw 'rectangle 60,40 1640,690' -draw 'line 600,40 600,450' -draw 'line 1100,250 1100,690' \
  -draw 'line 60,450 900,450' -stroke none -fill '#2d4a8a' -pointsize 44 \
  -draw "text 230,260 'OFFICE'" -draw "text 1220,180 'STORE'" -draw "text 260,600 'WORKSHOP'" \
  -draw "text 1240,520 'LOADING'" "$work/plan.png"
cat > "$work/VELAview_config.xml" <<XML
<config>
 <view_cfg gridW="1" gridH="1" gridS="1" originS="0" saveFP="1" flipX="1" flipY="0" scaleX="100" scaleY="100" offsetX="100" offsetY="650" fplan="$work/plan.png"/>
</config>
XML

openbox >/dev/null 2>&1 &
pids+=($!)
"$build/tools/vela-sim/vela-sim" --tags 5 --rate 10 --seed 7 >"$work/sim.out" &
pids+=($!)
for _ in $(seq 1 50); do [ -s "$work/sim.out" ] && break; sleep 0.1; done
port="$(head -n 1 "$work/sim.out")"
HOME="$work" VELA_SERIAL_PORTS="$port" VELA_DEMO_PORT="$port" \
  "$build/veladisplay" --workdir "$work" >"$work/station.log" 2>&1 &
pids+=($!)

window=""
for _ in $(seq 1 100); do
  window="$(xdotool search --name 'KV-LOCS1|VELA' 2>/dev/null | head -n 1 || true)"
  [ -n "$window" ] && break
  sleep 0.2
done
[ -n "$window" ] || { echo "screenshots: the station did not open a window" >&2; cat "$work/station.log" >&2; exit 1; }
sleep 12

shot() { import -window root "$out/$1"; echo "screenshots: $out/$1"; }
click() { xdotool mousemove "$1" "$2" click 1; sleep "${3:-1}"; }

shot main-window.png
# The panel's tabs and boxes sit at fixed places in a maximised 1920x1080
# window (the panel is laid out by position).
click 105 87 2        # "Device" tab
click 783 118 4       # Ranging Circle box of the first tag
shot circles-and-device-tab.png
click 783 118 0.5     # circles off again
click 178 87 2        # "Floor Plan" tab
shot floor-plan-tab.png
click 40 87 1         # "System" tab
click 120 743 1       # "Solver" choice
xdotool key Down Return
sleep 1               # "Least squares (all anchors)"
for row in 98 116 135 154 173; do click 1483 "$row" 0.3; done   # "Accuracy (m)" boxes
xdotool mousemove 1100 700 click --repeat 2 --delay 200 4   # zoom in: the circles are
sleep 4                                                   # about a disc wide
shot solver-and-accuracy.png
xdotool mousemove 1100 700 click --repeat 2 --delay 200 5
for row in 98 116 135 154 173; do click 1483 "$row" 0.3; done
click 120 743 1
xdotool key Up Return
sleep 1               # back to the sphere solver
click 29 330 5        # "Geo-Fencing Mode"
shot geo-fencing.png
