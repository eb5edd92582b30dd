#!/usr/bin/env python3
"""Renders the hour of four voices at 48000 Hz with the program and with a Csound orchestra of the
same partials, alternately, and prints the time ratios and the peak memory of each.

usage: compare_with_csound.py BINARY [ROUNDS]

The piece is compare_with_fluidsynth.py's, its notes in cents with each chord a hundredth of a
cent above the one before, so that no two chords share a frequency and every note's partials are
computed for it alone. The program renders it with --tone=organ and with --tone=harpsichord, mono,
once on one thread (--threads=1) and once on every core; Csound renders bench/partials.orc (a GEN10
table read by poscil for the organ, sixteen poscils each with its own decay for the harpsichord,
the same envelopes) from a score of the same notes (`csound -d -o out.wav -r 48000 --format=short`).
Prints for each tone the median of the paired whole-process time ratios program / Csound and the
peak resident memory from /usr/bin/time -v. Needs csound (Debian's package csound) and GNU time.
"""
import math
import os
import statistics
import sys
import tempfile

from compare_with_fluidsynth import RATE, apart_in_cents, chorale_notes, write_notes
from compare_with_sox import timed

ORCHESTRA = os.path.join(os.path.dirname(os.path.abspath(__file__)), "partials.orc")
RELEASE_MS = {"organ": 20, "harpsichord": 30}
INSTRUMENT = {"organ": 1, "harpsichord": 2}


def hertz(cents):
    """Equal temperament with A4 at 440 Hz: the frequency of a note value given in cents."""
    return 440.0 * math.pow(2.0, (cents - 6900.0) / 1200.0)


def write_score(path, notes, tone):
    """One i-statement per note: onset and length with the release in seconds, amplitude, Hz, written length."""
    with open(path, "w") as out:
        for onset, cents, duration in notes:
            seconds = duration / 1000
            out.write(f"i{INSTRUMENT[tone]} {onset / 1000} {seconds + RELEASE_MS[tone] / 1000} 10000 "
                      f"{hertz(float(cents))!r} {seconds}\n")


def main():
    binary = os.path.abspath(sys.argv[1])
    rounds = int(sys.argv[2]) if len(sys.argv) > 2 else 5
    notes = apart_in_cents(chorale_notes())
    with tempfile.TemporaryDirectory() as workdir:
        write_notes(os.path.join(workdir, "chorale.txt"), notes)
        for tone in ("organ", "harpsichord"):
            score = os.path.join(workdir, f"{tone}.sco")
            write_score(score, notes, tone)
            csound = ["csound", "-d", "-o", "csound.wav", "-r", str(RATE), "--format=short", ORCHESTRA, score]
            program = [binary, "-q", "--seed=1", f"--max-notes={len(notes)}", f"--rate={RATE}", f"--tone={tone}",
                       "-o", "program.wav"]
            runs = {"one thread": program + ["--threads=1", "chorale.txt"], "every core": program + ["chorale.txt"]}
            times = {name: [] for name in runs}
            ratios = {name: [] for name in runs}
            peaks = {name: 0 for name in runs}
            csound_times, csound_peak = [], 0
            for _ in range(rounds):
                csound_time, peak = timed(csound, workdir)
                csound_times.append(csound_time)
                csound_peak = max(csound_peak, peak)
                for name, command in runs.items():
                    elapsed, peak = timed(command, workdir)
                    times[name].append(elapsed)
                    ratios[name].append(elapsed / csound_time)
                    peaks[name] = max(peaks[name], peak)
            print(f"{tone}: Csound {statistics.median(csound_times):.2f} s (median of {rounds}), "
                  f"peak memory {csound_peak / 1024:.1f} MiB")
            for name in runs:
                print(f"  program on {name:10s} {statistics.median(times[name]):.2f} s, program/Csound median "
                      f"{statistics.median(ratios[name]):.3f} (range {min(ratios[name]):.3f}-{max(ratios[name]):.3f}), "
                      f"peak memory {peaks[name] / 1024:.1f} MiB")


if __name__ == "__main__":
    main()
