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
source "$root/scripts/screenshot-common.sh"
screenshots_under_xvfb 1920x1080 "$0" "$out"
screenshots_workspace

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

start_window_manager
start_station_on_simulator "$build"
sleep 12

shot main-window.png
# Where the panel's tabs and boxes and the tag table's boxes are in a
# maximised 1920x1080 window at the default desktop font, as a first start
# lays them out.
click 110 87 2        # "Device" tab
click 868 118 4       # Ranging Circle box of the second tag
shot circles-and-device-tab.png
click 868 118 0.5     # circles off again
click 187 87 2        # "Floor Plan" tab
shot floor-plan-tab.png
click 40 87 1         # "System" tab
click 165 720 1       # "Solver" choice
xdotool key Down Return
sleep 1               # "Least squares (all anchors)"
for row in 98 117 136 155 174; do click 1573 "$row" 0.3; done   # "Accuracy (m)" boxes
xdotool mousemove 1100 700 click --repeat 2 --delay 200 4   # zoom in: the circles are
sleep 4                                                   # about a disc wide
shot solver-and-accuracy.png
xdotool mousemove 1100 700 click --repeat 2 --delay 200 5
for row in 98 117 136 155 174; do click 1573 "$row" 0.3; done
click 165 720 1
xdotool key Up Return
sleep 1               # back to the sphere solver
click 41 349 5        # "Geo-Fencing Mode"
shot geo-fencing.png
