#!/usr/bin/env python3
"""Derives the tuning files and pictures of docs/ from the program's own output.

usage: make_tuning_files.py BINARY          write docs/scl/*.scl, docs/scl/a4-440.kbm,
                                            docs/temperament_deviations.csv,
                                            docs/temperament_intervals.csv and the PNG pictures
       make_tuning_files.py BINARY --check  compare the committed .scl, .kbm and .csv files with
                                            what the program prints now; exit 1 on a difference

The deviations, the intervals and the pictures come from the note table that the program
prints while rendering examples/chromatic.txt (C4 to C5) in each temperament at A4 = 440 Hz in
key C. The Scala steps need more than the two decimals printed there, so they are computed from
the program's own temperament table (src/tuning/temperaments.cpp) exactly as the program
computes them in key C, in single precision, and checked against the printed cents.
"""
import math
import os
import re
import shutil
import struct
import subprocess
import sys
import tempfile

DOCS = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(DOCS)
CODES = ["", "J", "P", "P1", "P2", "M", "M1", "M2", "W", "W1", "W2", "W3"]
PITCH_CLASSES = ["C", "C#", "D", "Eb", "E", "F", "F#", "G", "G#", "A", "Bb", "B"]
CIRCLE_OF_FIFTHS = [(7 * i) % 12 for i in range(12)]  # C G D A E B F# C# G# Eb Bb F
PURE_FIFTH = 1200 * math.log2(3 / 2)
PURE_THIRD = 1200 * math.log2(5 / 4)


def chromatic_cents(binary, words, workdir):
    """The output's temperament name (printed in key C only) and the cents printed for notes 60 to 72."""
    output = subprocess.run([binary, *words, "chromatic.txt"], cwd=workdir, capture_output=True,
                            check=True).stdout.decode("utf-8")
    name = re.search(r" Duration +\d+ ms    (\S+)\n", output)
    cents = [float(c) for c in re.findall(r" Note *\d+   \((-?[0-9.]+)\)", output)]
    if len(cents) != 13:
        raise SystemExit(f"{words}: expected 13 notes, read {len(cents)}")
    return name.group(1) if name else None, cents


def file_stem(name):
    return name.replace("(", "-").replace(")", "")


def single(x):
    """The nearest single-precision value, as the program stores its offsets."""
    return struct.unpack("f", struct.pack("f", x))[0]


def temperament_table():
    """The rows of the program's temperament table: name and twelve offsets in single precision."""
    source = open(os.path.join(ROOT, "src", "tuning", "temperaments.cpp")).read()
    rows = []
    for name, values in re.findall(r'\{"([^"]+)",[^{]*\{[^}]*\},\s*(?://[^\n]*\n\s*)?\{\{([^}]*)\}\}\}', source):
        offsets = [single(float(v.strip().rstrip("f"))) for v in values.split(",")]
        if len(offsets) != 12:
            raise SystemExit(f"{name}: expected 12 offsets, read {len(offsets)}")
        rows.append((name, offsets))
    if len(rows) != 12:
        raise SystemExit(f"expected 12 temperaments in the table, read {len(rows)}")
    return rows


def scala_steps(offsets):
    """The cents from C to each pitch class in key C: the active offsets are shifted so that A is 0."""
    active = [single(o - offsets[9]) for o in offsets]
    return [(100.0 * k + active[k]) - active[0] for k in range(12)]


def decimals(cents):
    """At least three decimals, and as many of five as the value needs."""
    text = f"{cents:.5f}".rstrip("0")
    whole, fraction = text.split(".")
    return f"{whole}.{fraction.ljust(3, '0')}"


def scala_text(name, steps):
    lines = [f"! {file_stem(name)}.scl", "!", f"{name}, relative to C, as rendered by velkaresonyth",
             " 12", "!"] + [f" {decimals(s)}" for s in steps[1:]] + [" 2/1"]
    return "\n".join(lines) + "\n"


def check_steps_against_printed(table, rows):
    """Each step agrees with the printed cents of key C to within their rounding to two decimals."""
    for (name, offsets), (printed_name, cents) in zip(table, rows):
        if name != printed_name:
            raise SystemExit(f"table row {name} is printed as {printed_name}")
        printed_steps = [c - cents[0] for c in cents[:12]]
        for k, (step, shown) in enumerate(zip(scala_steps(offsets), printed_steps)):
            if abs(step - shown) > 0.01 + 1e-9:
                raise SystemExit(f"{name} degree {k}: table gives {step:.5f}, the program prints {shown:.2f}")


KBM_TEXT = """! a4-440.kbm
! Twelve keys per octave, middle C (60) on degree 0, A4 (69) at 440 Hz.
! Map size
12
! First MIDI note number to retune
0
! Last MIDI note number to retune
127
! Middle note where the first entry of the mapping is mapped to
60
! Reference note for which frequency is given
69
! Frequency to tune the above note to
440.0
! Scale degree to consider as formal octave
12
! Mapping
""" + "".join(f"{degree}\n" for degree in range(12))


def csv_text(rows):
    header = "temperament," + ",".join(PITCH_CLASSES) + "\n"
    body = "".join(name + "," + ",".join(f"{c - 100 * (60 + i):.2f}" for i, c in enumerate(cents[:12])) + "\n"
                   for name, cents in rows)
    return header + body


def interval(cents, low, semitones):
    """The size in cents from pitch class low up by the given semitones, within C4 to C5 and its octave."""
    high = low + semitones
    return cents[high % 12] + 1200 * (high // 12) - cents[low]


def fifths_and_thirds(cents):
    return [interval(cents, p, 7) for p in range(12)], [interval(cents, p, 4) for p in range(12)]


def intervals_csv_text(rows):
    header = ("temperament," + ",".join(f"fifth {p}" for p in PITCH_CLASSES) + "," +
              ",".join(f"third {p}" for p in PITCH_CLASSES) + "\n")
    body = ""
    for name, cents in rows:
        fifths, thirds = fifths_and_thirds(cents)
        body += name + "," + ",".join(f"{size:.2f}" for size in fifths + thirds) + "\n"
    return header + body


def expected_files(rows, table):
    files = {os.path.join("scl", file_stem(name) + ".scl"): scala_text(name, scala_steps(offsets))
             for name, offsets in table}
    files[os.path.join("scl", "a4-440.kbm")] = KBM_TEXT
    files["temperament_deviations.csv"] = csv_text(rows)
    files["temperament_intervals.csv"] = intervals_csv_text(rows)
    return files


def draw_chart(rows, path):
    import matplotlib
    matplotlib.use("Agg")
    import matplotlib.pyplot as plt

    fig, axes = plt.subplots(4, 3, figsize=(12, 11), sharex=True, sharey=True)
    for ax, (name, cents) in zip(axes.flat, rows):
        deviations = [c - 100 * (60 + i) for i, c in enumerate(cents[:12])]
        ax.bar(range(12), deviations, color=["#3b6ea5" if d >= 0 else "#c0504d" for d in deviations])
        ax.axhline(0, color="black", linewidth=0.6)
        ax.set_title(name, fontsize=10)
        ax.set_xticks(range(12), PITCH_CLASSES, fontsize=8)
        ax.grid(axis="y", linewidth=0.3)
    for ax in axes[:, 0]:
        ax.set_ylabel("cents from equal")
    fig.suptitle("Deviation of each pitch class from equal temperament (key C, A4 = 440 Hz)")
    fig.tight_layout()
    fig.savefig(path, dpi=80)


def draw_intervals(rows, path):
    """Each temperament's twelve fifths and twelve major thirds against pure, round the circle of fifths."""
    import matplotlib
    matplotlib.use("Agg")
    import matplotlib.pyplot as plt

    fig, axes = plt.subplots(4, 3, figsize=(12, 11), sharex=True, sharey=True)
    positions = range(12)
    for ax, (name, cents) in zip(axes.flat, rows):
        fifths, thirds = fifths_and_thirds(cents)
        ax.bar([x - 0.2 for x in positions], [fifths[p] - PURE_FIFTH for p in CIRCLE_OF_FIFTHS], width=0.4,
               color="#3b6ea5", label="fifth")
        ax.bar([x + 0.2 for x in positions], [thirds[p] - PURE_THIRD for p in CIRCLE_OF_FIFTHS], width=0.4,
               color="#d08b2c", label="major third")
        ax.axhline(0, color="black", linewidth=0.6)
        ax.set_title(name, fontsize=10)
        ax.set_xticks(positions, [PITCH_CLASSES[p] for p in CIRCLE_OF_FIFTHS], fontsize=8)
        ax.grid(axis="y", linewidth=0.3)
    for ax in axes[:, 0]:
        ax.set_ylabel("cents from pure")
    for ax in axes[-1, :]:
        ax.set_xlabel("lower note, round the circle of fifths", fontsize=8)
    axes[0, 0].legend(fontsize=8, loc="upper left")
    fig.suptitle("Size of the fifth and the major third on each note against pure "
                 f"({PURE_FIFTH:.3f} and {PURE_THIRD:.3f} cents), key C")
    fig.tight_layout()
    fig.savefig(path, dpi=80)


def main():
    binary = os.path.abspath(sys.argv[1])
    check = "--check" in sys.argv[2:]
    with tempfile.TemporaryDirectory() as workdir:
        shutil.copy(os.path.join(ROOT, "examples", "chromatic.txt"), workdir)
        rows = [chromatic_cents(binary, [code] if code else [], workdir) for code in CODES]
        table = temperament_table()
        check_steps_against_printed(table, rows)
        files = expected_files(rows, table)
        if check:
            differing = []
            for relative, text in files.items():
                path = os.path.join(DOCS, relative)
                if not os.path.exists(path) or open(path).read() != text:
                    differing.append(relative)
            if differing:
                print("differ from the program's output:", ", ".join(differing))
                return 1
            print(f"{len(files)} tuning files agree with the program's note table")
            return 0
        os.makedirs(os.path.join(DOCS, "scl"), exist_ok=True)
        for relative, text in files.items():
            with open(os.path.join(DOCS, relative), "w") as out:
                out.write(text)
        draw_chart(rows, os.path.join(DOCS, "temperaments.png"))
        draw_intervals(rows, os.path.join(DOCS, "fifths_and_thirds.png"))
    return 0


if __name__ == "__main__":
    sys.exit(main())
