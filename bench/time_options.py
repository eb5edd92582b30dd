#!/usr/bin/env python3
"""Times the hour pieces with and without --gain=auto and --max-notes, alternately in one run.

usage: time_options.py BINARY [ROUNDS]

Each hour piece (1024 consecutive notes, mono and on alternating channels, as compare_with_sox.py
renders them) is rendered ROUNDS times (default 5) as it is and with --gain=auto
--max-notes=1048576, one after the other; the median wall times and their ratio are printed.
"""
import os
import statistics
import sys
import tempfile

from compare_with_sox import consecutive_notes, timed, write_notes

OPTIONS = ["--gain=auto", "--max-notes=1048576"]


def main():
    binary = os.path.abspath(sys.argv[1])
    rounds = int(sys.argv[2]) if len(sys.argv) > 2 else 5
    with tempfile.TemporaryDirectory() as workdir:
        for name, stereo in (("hour_mono", False), ("hour_stereo", True)):
            write_notes(os.path.join(workdir, name + ".txt"), consecutive_notes(3600 * 1000, 1024, stereo))
            plain, optioned = [], []
            for _ in range(rounds):
                plain.append(timed([binary, "--seed=1", name + ".txt"], workdir)[0])
                optioned.append(timed([binary, "--seed=1", *OPTIONS, name + ".txt"], workdir)[0])
            a, b = statistics.median(plain), statistics.median(optioned)
            print(f"{name:12s} plain {a * 1000:8.1f} ms, with {' '.join(OPTIONS)} {b * 1000:8.1f} ms, "
                  f"ratio {b / a:.3f}")


if __name__ == "__main__":
    main()
