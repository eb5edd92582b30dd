#!/usr/bin/env python3
"""Times whole runs of the program on pieces of growing length and on the overlapping piece.

usage: time_pieces.py BINARY [BASELINE] [ROUNDS]

Each piece is rendered ROUNDS times (default 3) and the median wall time is printed, with the
peak resident memory. Mono pieces of 1 minute, 1 hour and 10 hours (at most 1024 consecutive
notes of at least 500 ms, MIDI pitches 1 to 127 in turn) give the time per second of audio.
With a BASELINE binary, both render each piece alternately and the ratio is printed too.
"""
import os
import statistics
import sys
import tempfile

from compare_with_sox import consecutive_notes, timed, write_notes
from make_workloads import overlapping_notes


def pieces():
    for minutes in (1, 60, 600):
        total_ms = minutes * 60 * 1000
        yield f"{minutes}min_mono", consecutive_notes(total_ms, min(1024, total_ms // 500), False), total_ms
    yield "overlapping", overlapping_notes(), 60000


def main():
    binaries = [os.path.abspath(path) for path in sys.argv[1:] if not path.isdigit()]
    rounds = next((int(word) for word in sys.argv[1:] if word.isdigit()), 3)
    with tempfile.TemporaryDirectory() as workdir:
        for name, notes, total_ms in pieces():
            write_notes(os.path.join(workdir, name + ".txt"), notes)
            times = {binary: [] for binary in binaries}
            peaks = {binary: 0 for binary in binaries}
            for _ in range(rounds):
                for binary in binaries:
                    elapsed, peak = timed([binary, name + ".txt"], workdir)
                    times[binary].append(elapsed)
                    peaks[binary] = max(peaks[binary], peak)
            for label, binary in zip(("program", "baseline"), binaries):
                median = statistics.median(times[binary])
                print(f"{name:12s} {label:8s} {median * 1000:8.1f} ms, {median * 1e9 / total_ms:7.1f} us per "
                      f"second of audio, peak {peaks[binary] / 1024:6.1f} MiB")
            if len(binaries) == 2:
                ratio = statistics.median(times[binaries[0]]) / statistics.median(times[binaries[1]])
                print(f"{name:12s} program/baseline {ratio:.3f}")


if __name__ == "__main__":
    main()
