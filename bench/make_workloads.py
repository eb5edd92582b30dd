#!/usr/bin/env python3
"""Writes the benchmark note lists into a directory.

usage: make_workloads.py DIR
  hour_mono.txt    1 hour of consecutive 500 ms notes, one channel
  hour_stereo.txt  1 hour of consecutive 500 ms notes, alternating channels
  dense.txt        1024 overlapping notes within 60 s
  melody.txt       a 2-minute melody with a bass line on the right channel
"""
import os
import random
import sys


def write(path, notes):
    with open(path, "w") as out:
        out.writelines(f"{onset} {value} {duration}\n" for onset, value, duration in notes)


def main():
    target = sys.argv[1]
    os.makedirs(target, exist_ok=True)
    scale = [60, 62, 64, 65, 67, 69, 71, 72]
    hour = 3600 * 1000
    count = min(1024, hour // 500)
    step = hour // count  # at most 1024 notes, so each hour note lasts longer
    write(os.path.join(target, "hour_mono.txt"),
          [(i * step, scale[i % 8], step) for i in range(count)])
    write(os.path.join(target, "hour_stereo.txt"),
          [(i * step, scale[i % 8] * (-1 if i % 2 else 1), step) for i in range(count)])
    rng = random.Random(7)
    write(os.path.join(target, "dense.txt"),
          [(rng.randrange(0, 55000), rng.choice(scale) + rng.choice((-12, 0, 12)), rng.randrange(500, 5000))
           for _ in range(1024)])
    melody = [(i * 250, scale[(i * 3) % 8] + 12, 250) for i in range(480)]
    bass = [(i * 1000, -(scale[i % 4] - 24), 1000) for i in range(120)]
    write(os.path.join(target, "melody.txt"), melody + bass)


if __name__ == "__main__":
    main()
