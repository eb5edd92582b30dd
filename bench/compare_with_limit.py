#!/usr/bin/env python3
"""Renders the 1-hour pieces at 4000 Hz with the program on one thread and with the limit program
(velkaresonyth_limit, beside the program in the build's bench/), alternately, and prints the time
ratios.

usage: compare_with_limit.py BINARY LIMIT [ROUNDS]

The pieces are compare_with_sox.py's: 1024 consecutive notes of MIDI pitches 1 to 127, mono and on
alternating channels. The limit program does only what the bytes need besides the summing: it
reads and places the notes, computes each distinct sine value once with the C library's sin, draws
the floor's noise and writes, syncs and renames a file of the same size. Prints the median of the
paired whole-process time ratios program / limit.
"""
import os
import statistics
import sys
import tempfile

from compare_with_sox import consecutive_notes, timed, write_notes


def main():
    binary, limit = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])
    rounds = int(sys.argv[3]) if len(sys.argv) > 3 else 9
    with tempfile.TemporaryDirectory() as workdir:
        for name, stereo in (("mono", False), ("stereo", True)):
            write_notes(os.path.join(workdir, f"{name}.txt"), consecutive_notes(3600 * 1000, 1024, stereo))
            ratios, program_times, limit_times = [], [], []
            for _ in range(rounds):
                program_time, _ = timed([binary, "-q", "--seed=1", "--threads=1", "-o", "program.wav", f"{name}.txt"],
                                        workdir)
                limit_time, _ = timed([limit, f"{name}.txt", "limit.wav"], workdir)
                program_times.append(program_time)
                limit_times.append(limit_time)
                ratios.append(program_time / limit_time)
            print(f"1 hour {name}: program {statistics.median(program_times) * 1000:.1f} ms, limit "
                  f"{statistics.median(limit_times) * 1000:.1f} ms, program/limit median {statistics.median(ratios):.3f} "
                  f"(range {min(ratios):.3f}-{max(ratios):.3f}, {rounds} pairs)")


if __name__ == "__main__":
    main()
