#!/usr/bin/env bash
# Takes docs/screenshots/panel-1024x700-*.png: the station on a 1024 x 700
# screen (Xvfb with a window manager, so it opens maximised), fed by the
# simulated device, with each tab of the settings panel, the System tab both
# at its top and scrolled to its bottom (the Publish group); and the
# README's publish.png, the Publish group publishing to a local mosquitto.
# Needs a built tree (scripts/build.sh); installs xvfb, openbox, xdotool and
# imagemagick when missing.
#   bash scripts/screenshot-panel.sh [OUTPUT_DIR]     (default docs/screenshots)
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${VELA_BUILD_DIR:-$root/build}"
out="$(cd "${1:-$root/docs/screenshots}" && pwd)"
bash "$root/scripts/deps.sh" xvfb openbox xdotool imagemagick
source "$root/scripts/screenshot-common.sh"
screenshots_under_xvfb 1024x700 "$0" "$out"
screenshots_workspace

start_window_manager
start_station_on_simulator "$build"
sleep 8

# Places in the maximised 1024x700 window: the panel's tab bar, and a point
# inside the panel to turn the mouse wheel over.
shot panel-1024x700-system-top.png
xdotool mousemove 120 400
for _ in $(seq 1 30); do xdotool click 5; done   # wheel down to the bottom
sleep 1
shot panel-1024x700-system-bottom.png

# Publishing to a broker of its own, with a zone and a station ID.
mosquitto -p 18931 >/dev/null 2>&1 &
pids+=($!)
type_into() { click "$1" "$2" 0.3; xdotool key ctrl+a type "$3"; }
type_into 200 370 127.0.0.1      # Broker
type_into 200 395 18931          # Port
type_into 200 445 hall-2         # Zone
type_into 200 470 lab-station    # Station ID
click 167 599 4                  # Start
import -window root -crop 340x330+0+330 +repage "$out/publish.png"
echo "screenshots: $out/publish.png"
click 110 88 2        # "Device" tab
shot panel-1024x700-device.png
click 188 88 2        # "Floor Plan" tab
shot panel-1024x700-floor-plan.png
