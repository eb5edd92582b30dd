#!/usr/bin/env bash
# Builds the libFuzzer targets with clang and runs each for a bounded time over a scratch copy
# of its seed corpus. Fails on any crash, sanitizer report, leak or broken guarantee.
# usage: fuzz/run_fuzzers.sh [SECONDS_PER_TARGET]
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-60}

cmake --preset fuzz >/dev/null
cmake --build --preset fuzz -j >/dev/null

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
pids=()
for target in note_list arguments whole_run midi_file scala; do
  mkdir -p "$scratch/$target" "$scratch/findings-$target"
  build-fuzz/fuzz/fuzz_$target -max_total_time="$seconds" -print_final_stats=1 \
    -artifact_prefix="$scratch/findings-$target/" "$scratch/$target" "fuzz/corpus/$target" \
    >"$scratch/$target.log" 2>&1 &
  pids+=($!)
done

status=0
targets=(note_list arguments whole_run midi_file scala)
for i in "${!pids[@]}"; do
  target=${targets[$i]}
  if wait "${pids[$i]}"; then
    runs=$(grep -o 'stat::number_of_executed_units: [0-9]*' "$scratch/$target.log" | grep -o '[0-9]*$')
    echo "fuzz $target: ${runs:-?} executions in ${seconds} s, no finding"
  else
    status=1
    echo "fuzz $target: FINDING"
    tail -n 40 "$scratch/$target.log"
    for artifact in "$scratch/findings-$target"/*; do
      [ -e "$artifact" ] && { echo "input (base64):"; base64 "$artifact"; }
    done
  fi
done
exit $status
