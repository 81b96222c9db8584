# Shared by the demos that run a broker with simulated sites
# (multi-site-demo.sh, web-demo.sh); sourced, not run. Needs $root, $build
# and $demo (the script's name for its messages).

# The Debian packages, the built tools, a scratch folder removed at the end
# together with every process whose ID is added to pids.
demo_setup() {
  bash "$root/scripts/deps.sh" >&2
  sim="$build/tools/vela-sim/vela-sim"
  locate="$build/tools/vela-locate/vela-locate"
  local program
  for program in "$sim" "$locate" "$@"; do
    [ -e "$program" ] || { echo "$demo: $program is missing; run scripts/build.sh first" >&2; exit 1; }
  done
  mosquitto="$(command -v mosquitto || echo /usr/sbin/mosquitto)"
  work="$(mktemp -d)"
  pids=()
  trap demo_cleanup EXIT
  trap 'exit 130' INT TERM
}

demo_cleanup() {
  local pid
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf "$work"
}

# A free loopback port: the first from $1 on that nobody answers on.
demo_free_port() {
  local port="$1"
  while (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null; do port=$((port + 1)); done
  echo "$port"
}

# Starts mosquitto with the configuration $1 and waits up to ten seconds
# for port $2 to answer.
demo_start_broker() {
  "$mosquitto" -c "$1" 2>"$work/broker.log" &
  pids+=($!)
  local _
  for _ in $(seq 1 100); do
    (exec 3<>"/dev/tcp/127.0.0.1/$2") 2>/dev/null && break
    sleep 0.1
  done
}
