#!/usr/bin/env bash
# Runs every libFuzzer target of a fuzz build for a bounded time each.
#   tests/fuzz/run_fuzzers.sh BUILD_DIR [SECONDS_EACH] [TARGET...]
# The committed seeds (tests/fuzz/corpus/<name>) are read, never written:
# new inputs go to BUILD_DIR/fuzz-corpus/<name>, crashes to
# BUILD_DIR/fuzz-artifacts/. Exits non-zero on the first crash, leak,
# time-out or violated property.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
build="$1"
seconds="${2:-60}"
shift $(( $# >= 2 ? 2 : 1 ))
targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
  targets=(report_stream config_dump reply_capture anchor_config tag_config view_config recording zones_file)
fi

mkdir -p "$build/fuzz-artifacts"
for target in "${targets[@]}"; do
  program="$build/tests/fuzz/fuzz_$target"
  work="$build/fuzz-corpus/$target"
  mkdir -p "$work"
  echo "== fuzz_$target for ${seconds}s"
  # Debug output is silenced inside the targets; libFuzzer's own progress
  # goes to a log, whose last lines are shown.
  log="$build/fuzz-artifacts/fuzz_$target.log"
  # Targets that parse JSON with Qt get its known parser leak suppressed
  # (lsan_fuzz.supp), which needs whole stacks.
  sanitizer_env=()
  if [ "$target" = zones_file ]; then
    sanitizer_env=(ASAN_OPTIONS=fast_unwind_on_malloc=0
                   LSAN_OPTIONS="suppressions=$here/lsan_fuzz.supp:print_suppressions=0")
  fi
  if ! env "${sanitizer_env[@]}" QT_QPA_PLATFORM=offscreen "$program" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
      -max_len=4096 -print_final_stats=1 -artifact_prefix="$build/fuzz-artifacts/${target}-" \
      "$work" "$here/corpus/$target" >"$log" 2>&1; then
    tail -n 60 "$log"
    echo "fuzz_$target FAILED (input saved in $build/fuzz-artifacts/)"
    exit 1
  fi
  grep -E '^stat::number_of_executed_units|^stat::peak_rss_mb|^#[0-9]+ *DONE' "$log" | tr '\n' ' '
  echo
  echo "fuzz_$target: no crash"
done
