#!/usr/bin/env bash
# Builds the libFuzzer targets with clang and runs each for a bounded time over a scratch copy
# of its seed corpus. Fails on any crash, sanitizer report, leak, time-out, allocation over its
# limit or broken guarantee. The MIDI target spends the last third of its time on inputs of up
# to 4 MiB, from large seeds made here, where one allocation above 32 MB counts as a finding:
# memory that grows with the file shows there. The option parser takes words up to 128 KiB.
# usage: fuzz/run_fuzzers.sh [SECONDS_PER_TARGET]
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-60}

cmake --preset fuzz >/dev/null
cmake --build --preset fuzz -j"$(nproc)" >/dev/null

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
targets=(note_list arguments whole_run midi_file midi_options scala intervals retuned_file)

# Large MIDI seeds: 3.6 MB of running-status notes, and 40000 tracks of one note each.
mkdir -p "$scratch/large-midi_file"
python3 - "$scratch/large-midi_file" <<'PYTHON'
import struct, sys
out = sys.argv[1]
header = lambda tracks: b"MThd" + struct.pack(">IHHH", 6, 1, tracks, 480)
notes = bytes([0x00, 0x90, 0x3C, 0x40]) + b"".join(bytes([0x01, 0x30 + n % 16, 0x40]) for n in range(1200000))
open(out + "/running_status", "wb").write(header(1) + b"MTrk" + struct.pack(">I", len(notes)) + notes)
track = bytes([0x00, 0x90, 0x3C, 0x40, 0x01, 0x80, 0x3C, 0x40, 0x00, 0xFF, 0x2F, 0x00])
open(out + "/many_tracks", "wb").write(header(40000) + (b"MTrk" + struct.pack(">I", len(track)) + track) * 40000)
PYTHON

run_target() {
  local target=$1 time=$2 log=$3
  shift 3
  build-fuzz/fuzz/fuzz_$target -max_total_time="$time" -timeout=20 -print_final_stats=1 \
    -artifact_prefix="$scratch/findings-$target/" "$@" "$scratch/$target" "fuzz/corpus/$target" >>"$log" 2>&1
}

# The MIDI target's two parts; neither may be 0, which libFuzzer takes as no limit at all.
small_inputs=$((seconds * 2 / 3 > 0 ? seconds * 2 / 3 : 1))
large_inputs=$((seconds - small_inputs > 0 ? seconds - small_inputs : 1))

pids=()
for target in "${targets[@]}"; do
  mkdir -p "$scratch/$target" "$scratch/findings-$target"
  log="$scratch/$target.log"
  case $target in
    midi_file)
      (run_target "$target" "$small_inputs" "$log" &&
       run_target "$target" "$large_inputs" "$log" -max_len=4194304 -len_control=0 -malloc_limit_mb=32 \
         "$scratch/large-midi_file") &
      ;;
    midi_options) run_target "$target" "$seconds" "$log" -max_len=131072 & ;;
    *) run_target "$target" "$seconds" "$log" & ;;
  esac
  pids+=($!)
done

status=0
for i in "${!pids[@]}"; do
  target=${targets[$i]}
  if wait "${pids[$i]}"; then
    runs=$(grep -o 'stat::number_of_executed_units: *[0-9]*' "$scratch/$target.log" | awk '{ n += $2 } END { print n }')
    largest=$(grep -o 'stat::peak_rss_mb: *[0-9]*' "$scratch/$target.log" | awk '$2 > n { n = $2 } END { print n }')
    echo "fuzz $target: ${runs:-?} executions in ${seconds} s, peak RSS ${largest:-?} MB, no finding"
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
