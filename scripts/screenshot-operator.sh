#!/usr/bin/env bash
# Retakes the screenshots of what the operator meets, into OUTPUT_DIR
# (default docs/screenshots): the Device tab after "Get Parameters", a port
# with no device behind it, a paused replay, a restarted station that kept
# what was set before, and the window under a Chinese locale. Each is a real
# station under Xvfb with a window manager (maximised, 1920x1080), fed by the
# simulated device over its serial path where a device is needed.
#   bash scripts/screenshot-operator.sh [OUTPUT_DIR]
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${VELA_BUILD_DIR:-$root/build}"
out="$(cd "${1:-$root/docs/screenshots}" && pwd)"
bash "$root/scripts/deps.sh" xvfb openbox xdotool imagemagick python3 fonts-droid-fallback
source "$root/scripts/screenshot-common.sh"
screenshots_under_xvfb 1920x1080 "$0" "$out"
screenshots_workspace
start_window_manager

# Starts the station in the folder DIR with the environment and arguments
# that follow, and waits for its window; `station` is its process.
run_station() {
  local dir="$1"
  shift
  mkdir -p "$dir"
  env HOME="$work/home" "$@" --workdir "$dir" >>"$dir/station.log" 2>&1 &
  station=$!
  pids+=("$station")
  wait_for_station_window "$dir/station.log"
  sleep 4
}

# Ends the station with Ctrl+Q, as a user does, and waits until it is gone.
quit_station() {
  xdotool key ctrl+q
  for _ in $(seq 1 100); do kill -0 "$station" 2>/dev/null || return 0; sleep 0.1; done
  echo "$(basename "$0"): the station did not quit" >&2
  exit 1
}

start_simulated_device "$build/tools/vela-sim/vela-sim" --tags 5 --rate 10 --seed 7
device="$port"

# 1. Get Parameters: the AntDelay field is emptied first; the dump the device
#    sends fills it again before the box says so.
run_station "$work/site" VELA_SERIAL_PORTS="$device" "$build/veladisplay" --connect "serial:$device"
click 110 87 1          # "Device" tab
click 173 380 0.3       # AntDelay field
xdotool key ctrl+a BackSpace
click 274 661 2         # "Get Parameters"
shot device-get-parameters.png
xdotool key Return
sleep 0.5

# 2. What survives a restart: the Kalman filter and an unticked anchor 6,
#    then Ctrl+Q and a start without any argument, which reconnects.
click 40 87 1           # "System" tab
click 165 669 1         # "Filtering options"
xdotool key End Return
sleep 0.5
click 376 194 1         # anchor 6's box
quit_station
run_station "$work/site" VELA_SERIAL_PORTS="$device" "$build/veladisplay"
sleep 4                 # the first tag's history fills, the filter box opens
shot restart-settings-kept.png
quit_station

# 3. A port with nothing behind it: a pseudo-terminal no device answers on.
python3 -c 'import os, pty, sys, time
master, slave = pty.openpty()
print(os.ttyname(slave), flush=True)
time.sleep(600)' >"$work/silent.out" &
pids+=($!)
for _ in $(seq 1 50); do [ -s "$work/silent.out" ] && break; sleep 0.1; done
silent="$(head -n 1 "$work/silent.out")"
run_station "$work/silent" VELA_SERIAL_PORTS="$silent" "$build/veladisplay" --connect "serial:$silent"
sleep 2
shot no-device-answered.png
quit_station

# 4. A paused replay: the tags stay as they were, the status says where.
python3 - "$root/tests/data/sample-walk.velarec" "$work/replay/VELAanc_config.xml" <<'PY'
import json, os, struct, sys
data = open(sys.argv[1], 'rb').read()
length = struct.unpack('<I', data[12:16])[0]
os.makedirs(os.path.dirname(sys.argv[2]), exist_ok=True)
open(sys.argv[2], 'w').write(json.loads(data[16:16 + length])['anchorConfig'])
PY
"$build/veladisplay" --workdir "$work/replay" --no-resume \
  --replay "$root/tests/data/sample-walk.velarec" >"$work/replay/station.log" 2>&1 &
station=$!
pids+=("$station")
for _ in $(seq 1 100); do xdotool search --name '^Replay$' >/dev/null 2>&1 && break; sleep 0.1; done
sleep 1
xdotool key Return      # apply the recording's anchors
sleep 2
xdotool key space       # pause
sleep 4                 # past the time a live tag would fade in
shot replay-paused.png
quit_station

# 5. The window under a Chinese locale.
run_station "$work/chinese" LANG=zh_CN.UTF-8 LC_ALL=zh_CN.UTF-8 VELA_SERIAL_PORTS="$device" \
  "$build/veladisplay" --connect "serial:$device"
shot chinese-window.png
quit_station
