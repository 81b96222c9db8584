#!/usr/bin/env bash
# Builds the station and shows it at work without any UWB hardware: a
# simulated device (vela-sim) on a pseudo-terminal streams range reports of
# several moving tags, and the station connects to it through its real serial
# path. Closing the station stops the simulator.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
bash "$root/scripts/deps.sh"
bash "$root/scripts/build.sh"
build="${VELA_BUILD_DIR:-$root/build}"

workdir="${VELA_WORKDIR:-$HOME/VELADisplay-demo}"
mkdir -p "$workdir/Logs"
cd "$workdir"

sim_output="$(mktemp)"
"$build/tools/vela-sim/vela-sim" --tags "${VELA_DEMO_TAGS:-5}" --rate "${VELA_DEMO_RATE:-10}" "$@" >"$sim_output" &
sim_pid=$!
trap 'kill "$sim_pid" 2>/dev/null || true; rm -f "$sim_output"' EXIT

for _ in $(seq 1 50); do
  [ -s "$sim_output" ] && break
  sleep 0.1
done
port="$(head -n 1 "$sim_output")"
if [ -z "$port" ]; then
  echo "demo: the simulator did not start" >&2
  exit 1
fi
echo "demo: simulated device on $port"

VELA_SERIAL_PORTS="$port${VELA_SERIAL_PORTS:+:$VELA_SERIAL_PORTS}" VELA_DEMO_PORT="$port" \
  "$build/veladisplay"
