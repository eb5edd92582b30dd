#!/usr/bin/env python3
"""Renders 1048576 notes at 96000 Hz with two builds, alternately, and prints the time ratio and
the peak memory of each.

usage: million_notes.py BINARY BASELINE [ROUNDS] [TONE]

The piece: the cadence of compare_with_fluidsynth.py in four voices, chords of 80 ms, for 5.8
hours (262144 chords), its notes in cents with each chord a thousandth of a cent above the one
before, so that few notes share a frequency. Both builds render it with --rate=96000, the tone
(organ by default) and --max-notes=1048576 to /dev/null, which takes the 4 GB of samples in place
without a file to sync; BINARY on every core and on one thread, BASELINE as it runs. Prints the
median of the paired whole-process time ratios BINARY / BASELINE and the peak resident memory of
each from /usr/bin/time -v.
"""
import os
import statistics
import sys
import tempfile

from compare_with_fluidsynth import CADENCE, write_notes
from compare_with_sox import timed

CHORD_MS = 80
NOTES = 1048576


def million_notes():
    """(onset ms, cents, duration ms) of every voice of every chord, the keys a fifth apart."""
    notes = []
    for chord in range(NOTES // 4):
        key = (chord // len(CADENCE)) * 7 % 12
        shift = key - 12 if key > 6 else key
        for pitch in CADENCE[chord % len(CADENCE)]:
            notes.append((chord * CHORD_MS, f"{(pitch + shift) * 100 + chord * 0.001:.3f}", CHORD_MS))
    return notes


def main():
    binary, baseline = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])
    rounds = int(sys.argv[3]) if len(sys.argv) > 3 else 3
    tone = sys.argv[4] if len(sys.argv) > 4 else "organ"
    with tempfile.TemporaryDirectory() as workdir:
        write_notes(os.path.join(workdir, "million.txt"), million_notes())
        options = ["-q", "--seed=1", "--rate=96000", f"--tone={tone}", f"--max-notes={NOTES}", "-o", "/dev/null"]
        runs = {"every core": [binary] + options + ["million.txt"],
                "one thread": [binary] + options + ["--threads=1", "million.txt"]}
        base_times, base_peak = [], 0
        times = {name: [] for name in runs}
        ratios = {name: [] for name in runs}
        peaks = {name: 0 for name in runs}
        for _ in range(rounds):
            base_time, peak = timed([baseline] + options + ["million.txt"], workdir)
            base_times.append(base_time)
            base_peak = max(base_peak, peak)
            for name, command in runs.items():
                elapsed, peak = timed(command, workdir)
                times[name].append(elapsed)
                ratios[name].append(elapsed / base_time)
                peaks[name] = max(peaks[name], peak)
    print(f"{NOTES} notes at 96000 Hz, {tone}: baseline {statistics.median(base_times):.2f} s (median of {rounds}), "
          f"peak memory {base_peak / 1024:.1f} MiB")
    for name in runs:
        print(f"  on {name:10s} {statistics.median(times[name]):.2f} s, / baseline median "
              f"{statistics.median(ratios[name]):.3f} (range {min(ratios[name]):.3f}-{max(ratios[name]):.3f}), "
              f"peak memory {peaks[name] / 1024:.1f} MiB")


if __name__ == "__main__":
    main()
