#!/usr/bin/env bash
# Soak run (by hand, not in CI): feeds vela-sim at 1,000 reports per second
# with faults injected, for SOAK_SECONDS (default 600) each, first into the
# headless engine (vela-locate), then into the whole station under Xvfb
# (vela-soak-station: the station with its TCP listener opened). Reports
# reports sent, received (parsed) and dropped, and resident memory at the
# start and the end of each run.
#   bash scripts/soak.sh            # both runs, ten minutes each
#   SOAK_SECONDS=60 bash scripts/soak.sh
# Uses the normal build in ./build (or $VELA_BUILD_DIR); builds what it needs.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${VELA_BUILD_DIR:-$root/build}"
seconds="${SOAK_SECONDS:-600}"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

cmake --build "$build" --target vela-sim vela-locate vela-soak-station >/dev/null
sim="$build/tools/vela-sim/vela-sim"
locate="$build/tools/vela-locate/vela-locate"
station="$build/tests/reliability/vela-soak-station"

# 10 tags at 100 reports per second each; every fault of the simulator.
rate_per_tag=100
tags=10
count=$(( seconds * rate_per_tag * tags ))
faults=(--garbage 997 --truncate 1009 --burst 5003:200 --stall 20011:300)

rss_kib() { awk '/^VmRSS:/ { print $2 }' "/proc/$1/status" 2>/dev/null || echo "?"; }

free_port() {
  python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])'
}

# Starts the simulator against PORT and waits for it; prints its exit code.
run_sim() {
  local port="$1"
  "$sim" --tcp "127.0.0.1:$port" --tags "$tags" --rate "$rate_per_tag" --count "$count" \
    --seed 2026 "${faults[@]}" >"$work/sim.out" 2>"$work/sim.err" || echo "simulator exit status $?"
}

# Reports the simulator's line-level faults cost: every truncated report is
# lost, and so is the report after it unless garbage came between.
expected_losses() {
  python3 - "$count" <<'PY'
import sys
count = int(sys.argv[1])
truncate, garbage = 1009, 997
lost = 0
for n in range(1, count + 1):
    if n % truncate == 0:
        lost += 1
        if n % garbage != 0 and n < count:
            lost += 1
print(lost)
PY
}

summary() {
  local name="$1" received="$2" rss_start="$3" rss_end="$4"
  local dropped=$(( count - received ))
  echo "$name: sent $count reports in ${seconds}s, received and processed $received," \
       "dropped $dropped (faults cut $(expected_losses)); resident memory ${rss_start} KiB at start," \
       "${rss_end} KiB at end"
}

echo "== headless engine (vela-locate), ${seconds}s"
port="$(free_port)"
"$locate" --quiet "tcp-listen:$port" >"$work/locate.out" 2>"$work/locate.err" &
locate_pid=$!
sleep 1
run_sim "$port" &
sim_job=$!
sleep 10
rss_start="$(rss_kib "$locate_pid")"
wait "$sim_job"
rss_end="$(rss_kib "$locate_pid")"
sleep 1
kill -TERM "$locate_pid"
wait "$locate_pid" || true
received="$(python3 -c 'import json,sys; print([json.loads(l) for l in open(sys.argv[1]) if "summary" in l][-1]["reports"])' "$work/locate.out")"
summary "vela-locate" "$received" "$rss_start" "$rss_end"

echo "== whole station under Xvfb, ${seconds}s"
port="$(free_port)"
display=":$(( 90 + RANDOM % 100 ))"
Xvfb "$display" -screen 0 1600x1000x24 -nolisten tcp >"$work/xvfb.err" 2>&1 &
xvfb_pid=$!
sleep 1
# In a folder of its own: the station reads and writes its configuration
# files in its working folder.
mkdir -p "$work/station"
(cd "$work/station" && DISPLAY="$display" exec "$station" "$port" 0) >"$work/station.out" 2>"$work/station.err" &
station_pid=$!
for _ in $(seq 100); do
  grep -q '^soak start' "$work/station.out" 2>/dev/null && break
  sleep 0.2
done
run_sim "$port" &
sim_job=$!
sleep 10
rss_start="$(rss_kib "$station_pid")"
wait "$sim_job"
rss_end="$(rss_kib "$station_pid")"
sleep 1
kill -TERM "$station_pid"
wait "$station_pid" || true
kill -TERM "$xvfb_pid"
wait "$xvfb_pid" 2>/dev/null || true
received="$(awk '/^soak end/ { sub("reports=", "", $3); print $3 }' "$work/station.out")"
summary "station" "$received" "$rss_start" "$rss_end"
