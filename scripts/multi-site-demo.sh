#!/usr/bin/env bash
# Two sites publishing into one broker, and one consumer of both:
#   mosquitto on a free loopback port;
#   site-a and site-b: each a simulated device (vela-sim) whose reports
#     stream into its own vela-locate, which publishes the positions as omlox
#     Location objects (zone = the site's name) and its status;
#   a subscriber (mosquitto_sub) on /omlox/json/location_updates/pub/# and
#     vela/+/status that prints the merged stream, one message a line.
# Needs a built tree (scripts/build.sh); installs mosquitto and its clients
# through scripts/deps.sh when missing.
#   bash scripts/multi-site-demo.sh [--seconds N] [--tags N] [--rate HZ]
# Without --seconds it runs until Ctrl-C.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${VELA_BUILD_DIR:-$root/build}"
seconds=0
tags=3
rate=2
while [ $# -gt 0 ]; do
  case "$1" in
    --seconds) seconds="$2"; shift 2 ;;
    --tags) tags="$2"; shift 2 ;;
    --rate) rate="$2"; shift 2 ;;
    -h|--help) sed -n '2,13p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;;
    *) echo "multi-site-demo: unknown option $1" >&2; exit 2 ;;
  esac
done

demo=multi-site-demo
# shellcheck source=scripts/demo-common.sh
source "$root/scripts/demo-common.sh"
demo_setup
port="$(demo_free_port 18830)"

{
  echo "listener $port 127.0.0.1"
  echo "allow_anonymous true"
  echo "persistence false"
  # Started as root, mosquitto would switch to its own user.
  [ "$(id -u)" -eq 0 ] && echo "user root"
} > "$work/mosquitto.conf"
demo_start_broker "$work/mosquitto.conf" "$port"
echo "multi-site-demo: broker on 127.0.0.1:$port" >&2

# The consumer: one line per message, "topic payload".
mosquitto_sub -h 127.0.0.1 -p "$port" -v -t '/omlox/json/location_updates/pub/#' -t 'vela/+/status' &
pids+=($!)

seed=1
for site in site-a site-b; do
  # Different tag IDs per site so the merged stream keeps them apart.
  first=$((seed * 100))
  ids="$(seq -s, "$first" "$((first + tags - 1))")"
  "$sim" --output - --tag-ids "$ids" --rate "$rate" --seed "$seed" 2>"$work/$site-sim.log" \
    | "$locate" - --quiet --mqtt "mqtt://127.0.0.1:$port" --zone "$site" --station-id "$site" \
      >"$work/$site.summary" 2>"$work/$site.log" &
  pids+=($!)
  seed=$((seed + 1))
done

if [ "$seconds" -gt 0 ]; then
  sleep "$seconds"
else
  wait
fi
