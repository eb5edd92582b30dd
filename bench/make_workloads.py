#!/usr/bin/env python3
"""Writes the benchmark note lists into a directory.

usage: make_workloads.py DIR
  hour_mono.txt    1 hour of 1024 consecutive notes of MIDI pitches 1 to 127 in turn, one channel
  hour_stereo.txt  the same notes on alternating channels (the pieces compare_with_sox.py renders)
  dense.txt        1024 overlapping notes within 60 s
  overlapping.txt  1024 notes of MIDI pitches 1 to 127 in one channel of a 60 s piece, all
                   sounding together by the end
  melody.txt       a 2-minute melody with a bass line on the right channel
"""
import os
import random
import sys

from compare_with_sox import consecutive_notes


def write(path, notes):
    with open(path, "w") as out:
        out.writelines(f"{onset} {value} {duration}\n" for onset, value, duration in notes)


def overlapping_notes():
    """Note i starts at i * 50 ms and lasts to the end of the piece at 60 s."""
    return [(i * 50, i % 127 + 1, 60000 - i * 50) for i in range(1024)]


def main():
    target = sys.argv[1]
    os.makedirs(target, exist_ok=True)
    scale = [60, 62, 64, 65, 67, 69, 71, 72]
    write(os.path.join(target, "hour_mono.txt"), consecutive_notes(3600 * 1000, 1024, False))
    write(os.path.join(target, "hour_stereo.txt"), consecutive_notes(3600 * 1000, 1024, True))
    rng = random.Random(7)
    write(os.path.join(target, "dense.txt"),
          [(rng.randrange(0, 55000), rng.choice(scale) + rng.choice((-12, 0, 12)), rng.randrange(500, 5000))
           for _ in range(1024)])
    write(os.path.join(target, "overlapping.txt"), overlapping_notes())
    melody = [(i * 250, scale[(i * 3) % 8] + 12, 250) for i in range(480)]
    bass = [(i * 1000, -(scale[i % 4] - 24), 1000) for i in range(120)]
    write(os.path.join(target, "melody.txt"), melody + bass)


if __name__ == "__main__":
    main()
