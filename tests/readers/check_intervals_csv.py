#!/usr/bin/env python3
"""Reads the CSV of --intervals=FILE with Python's csv module and checks its figures against the
formulas, sharing no code with the program.

usage: check_intervals_csv.py BINARY EXAMPLES_DIR

examples/beats.txt as organ tones at 44100 Hz, in equal temperament and in just intonation: a
triad, then C4-E4, then C4-G4, each pair's interval, nearest just ratio, deviation and beat of
the lowest partials that meet (p of the lower note, q of the upper).
"""
import csv
import math
import os
import subprocess
import sys
import tempfile

ORGAN = [1.0, 0.6, 0.4, 0.25, 0.2, 0.12, 0.08, 0.05]


def equal_hz(note):
    return 440.0 * 2 ** ((note - 69) / 12)


def cents(ratio):
    return 1200 * math.log2(ratio)


def strength_db(p, q):
    return 20 * math.log10(min(ORGAN[p - 1], ORGAN[q - 1]) / sum(ORGAN))


def expected_equal_rows():
    c4, e4, g4 = equal_hz(60), equal_hz(64), equal_hz(67)
    pairs = {
        ("C4", "E4"): (400.0, "5/4", 5 / 4, 5, 4, abs(5 * c4 - 4 * e4)),
        ("C4", "G4"): (700.0, "3/2", 3 / 2, 3, 2, abs(3 * c4 - 2 * g4)),
        ("E4", "G4"): (300.0, "6/5", 6 / 5, 6, 5, abs(6 * e4 - 5 * g4)),
    }
    spans = [(0, 2000, ["C4", "E4", "G4"]), (2000, 4000, ["C4", "E4"]), (4000, 6000, ["C4", "G4"])]
    rows = []
    for start, end, notes in spans:
        for i, lower in enumerate(notes):
            for upper in notes[i + 1:]:
                size, just, ratio, p, q, beat = pairs[(lower, upper)]
                rows.append({
                    "temperament": "Equal-Temperament", "start_ms": str(start), "end_ms": str(end),
                    "notes": " ".join(notes), "lower": lower, "upper": upper,
                    "interval_cents": f"{size:.2f}", "just": just, "deviation_cents": f"{size - cents(ratio):.2f}",
                    "beat": "beats", "beat_hz": f"{beat:.2f}", "p": str(p), "q": str(q),
                    "strength_db": f"{strength_db(p, q):.1f}",
                })
    return rows


def main():
    binary, examples = sys.argv[1], sys.argv[2]
    failures = []
    with tempfile.TemporaryDirectory() as workdir:
        table = os.path.join(workdir, "beats.csv")
        subprocess.run([binary, "-q", "--seed=1", "--tone=organ", "--rate=44100", "--compare=ET,J",
                        f"--intervals={table}", "-o", os.path.join(workdir, "beats.wav"),
                        os.path.join(examples, "beats.txt")], check=True)
        with open(table, newline="") as listing:
            rows = list(csv.DictReader(listing))
    equal = [row for row in rows if row["temperament"] == "Equal-Temperament"]
    just = [row for row in rows if row["temperament"] == "Just-Intonation"]
    wanted = expected_equal_rows()
    if len(equal) != len(wanted):
        failures.append(f"{len(equal)} rows in equal temperament, not {len(wanted)}")
    for got, want in zip(equal, wanted):
        for field, value in want.items():
            if got[field] != value:
                failures.append(f"{want['lower']}-{want['upper']} at {want['start_ms']} ms: {field} {got[field]!r}, not {value!r}")
    for figure in ("13.69", "10.38"):
        if not any(row["deviation_cents"] == figure or row["beat_hz"] == figure for row in equal):
            failures.append(f"the figure {figure} is missing")
    third = [row for row in just if row["start_ms"] == "2000"]
    if len(third) != 1:
        failures.append(f"{len(third)} rows for the just third")
    else:
        row = third[0]
        got = (row["interval_cents"], row["just"], row["deviation_cents"], row["beat"], row["p"], row["q"])
        want = (f"{cents(5 / 4):.2f}", "5/4", "0.00", "still", "5", "4")
        if got != want:
            failures.append(f"the just third: {got}, not {want}")
        if not float(row["beat_hz"]) < 0.005:
            failures.append(f"the just third beats at {row['beat_hz']} Hz")
    for failure in failures:
        print(failure)
    print(f"{len(rows)} rows read: {len(failures)} faults")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
