#!/usr/bin/env bash
# The golden outputs: every NAME.velarec here is played through vela-locate
# (with the options of NAME.args, one per line, when that file exists) and
# the JSON Lines it prints, with its exit status as a last line, are
# compared with NAME.jsonl. A recording may be played with more option sets:
# NAME+VARIANT.args plays NAME.velarec into NAME+VARIANT.jsonl.
#
#   golden.sh VELA_LOCATE            compares; a difference fails and is shown
#   golden.sh --update VELA_LOCATE   writes NAME.jsonl anew from the current build
#
# After a change that is meant to alter vela-locate's output, run it with
# --update and commit the .jsonl files with the change: their diff is what
# changed.
set -euo pipefail
update=0
if [ "${1:-}" = "--update" ]; then
  update=1
  shift
fi
locate="${1:?usage: golden.sh [--update] PATH/TO/vela-locate}"
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT

status=0
count=0
cases=()
for recording in "$here"/*.velarec; do
  cases+=("$(basename "$recording" .velarec)")
done
for variant in "$here"/*+*.args; do
  [ -e "$variant" ] && cases+=("$(basename "$variant" .args)")
done
for name in "${cases[@]}"; do
  recording="$here/${name%%+*}.velarec"
  args=()
  if [ -f "$here/$name.args" ]; then
    mapfile -t args < <(grep -v '^[[:space:]]*$' "$here/$name.args")
  fi
  # The recording is read from the scratch folder so that nothing the run
  # writes (a log, a recording) lands beside the golden files.
  input="$(basename "$recording")"
  cp "$recording" "$scratch/$input"
  actual="$scratch/$name.jsonl"
  set +e
  (cd "$scratch" && "$locate" "${args[@]}" "$input") >"$actual" 2>"$scratch/$name.stderr"
  code=$?
  set -e
  echo "{\"golden\":\"exit status\",\"status\":$code}" >>"$actual"
  count=$((count + 1))
  if [ "$update" = 1 ]; then
    cp "$actual" "$here/$name.jsonl"
    echo "wrote $name.jsonl ($(wc -l <"$actual") lines, exit status $code)"
  elif ! diff -u "$here/$name.jsonl" "$actual" >"$scratch/$name.diff"; then
    echo "FAIL $name: vela-locate ${args[*]} $input differs from $name.jsonl:"
    head -n 60 "$scratch/$name.diff"
    echo "(standard error of the run:)"
    head -n 20 "$scratch/$name.stderr"
    status=1
  else
    echo "ok   $name"
  fi
done
if [ "$count" = 0 ]; then
  echo "no recordings in $here"
  exit 1
fi
exit $status
