#!/usr/bin/env bash
# Retakes docs/screenshots/replay.png: the station under Xvfb (with a window
# manager, so it opens maximised) replaying the sample recording, with the
# recording's anchors applied, three seconds in.
#   bash scripts/screenshot-replay.sh [OUTPUT_FILE]
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${VELA_BUILD_DIR:-$root/build}"
out="${1:-$root/docs/screenshots/replay.png}"
bash "$root/scripts/deps.sh" xvfb openbox xdotool imagemagick python3
source "$root/scripts/screenshot-common.sh"
screenshots_under_xvfb 1600x900 "$0" "$out"
screenshots_workspace

# The working folder starts with the recording's own anchors, so the scene
# shows them from the start.
python3 - "$root/tests/data/sample-walk.velarec" "$work/VELAanc_config.xml" <<'PY'
import json, struct, sys
data = open(sys.argv[1], 'rb').read()
length = struct.unpack('<I', data[12:16])[0]
open(sys.argv[2], 'w').write(json.loads(data[16:16 + length])['anchorConfig'])
PY

start_window_manager
"$build/veladisplay" --workdir "$work" --replay "$root/tests/data/sample-walk.velarec" >/dev/null 2>&1 &
pids+=($!)
# The question about the recording's anchors: "Apply" is the default button.
for _ in $(seq 1 100); do xdotool search --name '^Replay$' >/dev/null 2>&1 && break; sleep 0.1; done
sleep 1
xdotool key Return
sleep 3.5
import -window root "$out"
echo "wrote $out"
