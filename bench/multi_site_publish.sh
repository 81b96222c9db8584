#!/usr/bin/env bash
# N vela-locate processes, each publishing the positions of one recorded
# file, into one local mosquitto; one mosquitto_sub counts what arrives.
# Prints positions sent, dropped and received and the aggregate rate.
#   bash bench/multi_site_publish.sh RECORDING N [QOS]
# Make a recording with: vela-sim --seed 7 --count 60000 --tags 3 --fast --output big.bin
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
locate="${VELA_BUILD_DIR:-$root/build}/tools/vela-locate/vela-locate"
recording="$1"; n="$2"; qos="${3:-0}"
work="$(mktemp -d)"
pids=()
cleanup() { for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done; rm -rf "$work"; }
trap cleanup EXIT
port=18930
while (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null; do port=$((port + 1)); done
{ echo "listener $port 127.0.0.1"; echo "allow_anonymous true"; echo "persistence false"
  echo "max_queued_messages 0"; [ "$(id -u)" -eq 0 ] && echo "user root"; } > "$work/broker.conf"
"$(command -v mosquitto || echo /usr/sbin/mosquitto)" -c "$work/broker.conf" 2>"$work/broker.log" &
pids+=($!)
until (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null; do sleep 0.1; done
stdbuf -oL mosquitto_sub -h 127.0.0.1 -p "$port" -q "$qos" -t '/omlox/json/location_updates/pub/#' > "$work/received" &
sub=$!
pids+=($sub)
sleep 1
start=$(date +%s.%N)
sites=()
for s in $(seq 1 "$n"); do
  "$locate" "$recording" --quiet --mqtt "mqtt://127.0.0.1:$port" --mqtt-qos "$qos" --zone "site-$s" \
    --station-id "site-$s" > "$work/summary-$s" 2>/dev/null &
  sites+=($!)
done
wait "${sites[@]}"
end=$(date +%s.%N)
sum() { sed "s/.*\"$1\":\([0-9]*\).*/\1/" "$work"/summary-* | paste -sd+ | bc; }
sent=$(sum mqtt_sent); dropped=$(sum mqtt_dropped)
# The subscriber has all once its count stops moving.
last=-1
while [ "$(wc -l < "$work/received")" != "$last" ]; do last=$(wc -l < "$work/received"); sleep 1; done
elapsed=$(echo "$end - $start" | bc)
echo "processes $n, QoS $qos: sent $sent, dropped $dropped, received $last, $elapsed s," \
     "$(echo "$sent / $elapsed" | bc) positions/s, load $(cut -d' ' -f1 /proc/loadavg)"
