#!/usr/bin/env bash
# The live view with two simulated sites:
#   mosquitto with the shipped web configuration (web/mosquitto-web.conf):
#     MQTT on a free loopback port, the page and MQTT over WebSockets on
#     another;
#   site-a ("Hall A", five tags, with example zones) and site-b ("Hall B",
#     three tags): each a simulated device (vela-sim) whose reports stream into
#     its own vela-locate, which publishes positions, status, the site and
#     the floor plan;
# and prints the page's address. Needs a built tree (scripts/build.sh).
#   bash scripts/web-demo.sh [--seconds N] [--screenshot FILE]
# Without --seconds it runs until Ctrl-C. --screenshot FILE saves the page as
# headless Chromium shows it, once the tags are drawn.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${VELA_BUILD_DIR:-$root/build}"
seconds=0
screenshot=""
while [ $# -gt 0 ]; do
  case "$1" in
    --seconds) seconds="$2"; shift 2 ;;
    --screenshot) screenshot="$2"; shift 2 ;;
    -h|--help) sed -n '2,13p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;;
    *) echo "web-demo: unknown option $1" >&2; exit 2 ;;
  esac
done

demo=web-demo
# shellcheck source=scripts/demo-common.sh
source "$root/scripts/demo-common.sh"
demo_setup "$build/web/index.html" "$build/web/lib/mqtt.min.js"
harness=(/usr/bin/python3 "$root/tests/web/web_harness.py")
mqtt_port="$(demo_free_port 18830)"
ws_port="$(demo_free_port 19001)"

# The shipped configuration with the demo's ports and the built page.
sed -e "s|^listener 1883\$|listener $mqtt_port 127.0.0.1|" \
    -e "s|^listener 9001\$|listener $ws_port|" \
    -e "s|^http_dir .*|http_dir $build/web|" \
    "$root/web/mosquitto-web.conf" > "$work/mosquitto.conf"
# Started as root, mosquitto would switch to its own user.
[ "$(id -u)" -eq 0 ] && echo "user root" >> "$work/mosquitto.conf"
demo_start_broker "$work/mosquitto.conf" "$ws_port"

start_site() {
  local id="$1" name="$2" ids="$3" seed="$4"
  shift 4
  local view
  view="$("${harness[@]}" site-files "$work/$id" "$@")"
  "$sim" --output - --tag-ids "$ids" --rate 10 --seed "$seed" 2>"$work/$id-sim.log" \
    | "$locate" - --quiet --mqtt "mqtt://127.0.0.1:$mqtt_port" --station-id "$id" --site-name "$name" \
        --zone "$id" --plan-placement "$view" >"$work/$id.summary" 2>"$work/$id.log" &
  pids+=($!)
}
start_site site-a "Hall A" 101,102,103,104,105 1
start_site site-b "Hall B" 201,202,203 2

# Example zones for Hall A (omlox Fence objects, retained as a station
# publishes its zones).
mosquitto_pub -h 127.0.0.1 -p "$mqtt_port" -r -q 1 -t vela/site-a/zones -m "$("${harness[@]}" example-zones)"

url="http://127.0.0.1:$ws_port/?broker=ws://127.0.0.1:$ws_port&site=site-a"
echo "web-demo: the live view: $url"
echo "web-demo: (the WebSockets listener answers on every interface of this machine, port $ws_port)"
echo "web-demo: sites publish to mqtt://127.0.0.1:$mqtt_port"

if [ -n "$screenshot" ]; then
  "${harness[@]}" screenshot "$url" "$screenshot"
  echo "web-demo: screenshot in $screenshot"
fi
if [ "$seconds" -gt 0 ]; then
  sleep "$seconds"
elif [ -z "$screenshot" ]; then
  wait
fi
