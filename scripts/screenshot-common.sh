# Shared by the screenshot scripts (sourced, not run): the Xvfb display, a
# scratch folder with its background processes, the simulated device, the
# station started on it and the wait for its window, and taking a shot and
# clicking. The caller sets `root` first.

# Runs the calling script again under Xvfb with a SIZE (WxH) screen, unless
# it already runs there:   screenshots_under_xvfb 1920x1080 "$0" "$@"
screenshots_under_xvfb() {
  local size="$1"
  shift
  if [ -z "${VELA_SCREENSHOTS_INNER:-}" ]; then
    exec env VELA_SCREENSHOTS_INNER=1 xvfb-run -a -s "-screen 0 ${size}x24" bash "$@"
  fi
}

# `work`, a scratch folder, and `pids`, the background processes; on exit
# the processes are stopped and the folder removed.
screenshots_workspace() {
  work="$(mktemp -d)"
  pids=()
  # The station may still be writing its files while it stops: wait for the
  # programs before the working folder goes.
  trap 'for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done; wait 2>/dev/null; rm -rf "$work" || true' EXIT
}

# A window manager, so the station opens maximised as on a desktop.
start_window_manager() {
  openbox >/dev/null 2>&1 &
  pids+=($!)
}

# Starts the simulator (its program and arguments) as a device on a
# pseudo-terminal and sets `port` to the terminal's path.
start_simulated_device() {
  "$@" >"$work/sim.out" &
  pids+=($!)
  for _ in $(seq 1 50); do [ -s "$work/sim.out" ] && break; sleep 0.1; done
  port="$(head -n 1 "$work/sim.out")"
  [ -n "$port" ] || { echo "$(basename "$0"): the simulator did not start" >&2; exit 1; }
}

# Waits up to 20 s for the station's window; shows the station's LOG and
# fails when none opens.
wait_for_station_window() {
  local log="$1" window=""
  for _ in $(seq 1 100); do
    window="$(xdotool search --name 'KV-LOCS1|VELA' 2>/dev/null | head -n 1 || true)"
    [ -n "$window" ] && return 0
    sleep 0.2
  done
  echo "$(basename "$0"): the station did not open a window" >&2
  cat "$log" >&2
  exit 1
}

# Starts the built station in `work` on the simulator's five tags over the
# simulator's serial path (the demo's automatic connect), and waits for its
# window:   start_station_on_simulator BUILD_DIR
start_station_on_simulator() {
  local build="$1"
  start_simulated_device "$build/tools/vela-sim/vela-sim" --tags 5 --rate 10 --seed 7
  HOME="$work" VELA_SERIAL_PORTS="$port" VELA_DEMO_PORT="$port" \
    "$build/veladisplay" --workdir "$work" >"$work/station.log" 2>&1 &
  pids+=($!)
  wait_for_station_window "$work/station.log"
}

# Saves the whole screen as OUT/NAME (`out` is set by the caller).
shot() {
  import -window root "$out/$1"
  echo "screenshots: $out/$1"
}

# Clicks the screen at X Y, then waits SECONDS (default 1).
click() {
  xdotool mousemove "$1" "$2" click 1
  sleep "${3:-1}"
}
