#!/usr/bin/env python3
"""Derives the tuning files and pictures of docs/ from the program's own output.

usage: make_tuning_files.py BINARY          write docs/scl/*.scl, docs/scl/a4-440.kbm,
                                            docs/temperament_deviations.csv and the PNG pictures
       make_tuning_files.py BINARY --check  compare the committed .scl, .kbm and .csv files with
                                            what the program prints now; exit 1 on a difference

The cents are read from the note table that the program prints while rendering
examples/chromatic.txt (C4 to C5) in each temperament under the default key and A4 = 440 Hz.
"""
import os
import re
import shutil
import subprocess
import sys
import tempfile

DOCS = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(DOCS)
CODES = ["", "J", "P", "P1", "P2", "M", "M1", "M2", "W", "W1", "W2", "W3"]
PITCH_CLASSES = ["C", "C#", "D", "Eb", "E", "F", "F#", "G", "G#", "A", "Bb", "B"]


def chromatic_cents(binary, code, workdir):
    """The temperament's name and the cents printed for notes 60 to 72."""
    words = [code] if code else []
    output = subprocess.run([binary, *words, "chromatic.txt"], cwd=workdir, capture_output=True,
                            check=True).stdout.decode("utf-8")
    name = re.search(r" Duration +\d+ ms    (\S+)\n", output).group(1)
    cents = [float(c) for c in re.findall(r" Note *\d+   \((-?[0-9.]+)\)", output)]
    if len(cents) != 13:
        raise SystemExit(f"{name}: expected 13 notes, read {len(cents)}")
    return name, cents


def file_stem(name):
    return name.replace("(", "-").replace(")", "")


def scala_text(name, cents):
    steps = [f"{c - cents[0]:.2f}" for c in cents[1:12]]
    lines = [f"! {file_stem(name)}.scl", "!", f"{name}, relative to C, as rendered by velkaresonyth",
             " 12", "!"] + [f" {s}" for s in steps] + [" 2/1"]
    return "\n".join(lines) + "\n"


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


def expected_files(rows):
    files = {os.path.join("scl", file_stem(name) + ".scl"): scala_text(name, cents) for name, cents in rows}
    files[os.path.join("scl", "a4-440.kbm")] = KBM_TEXT
    files["temperament_deviations.csv"] = csv_text(rows)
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


def draw_spectrogram(binary, workdir, path):
    shutil.copy(os.path.join(ROOT, "examples", "cadence_fsharp.txt"), workdir)
    subprocess.run([binary, "M", "cadence_fsharp.txt"], cwd=workdir, capture_output=True, check=True)
    wav = os.path.join(workdir, "cadence_fsharp_PietroAaron(1523).wav")
    subprocess.run(["sox", wav, "-n", "remix", "-", "spectrogram", "-x", "800", "-y", "257", "-z", "90",
                    "-t", "cadence_fsharp.txt in Pietro Aaron's meantone (M)", "-o", path], check=True)


def main():
    binary = os.path.abspath(sys.argv[1])
    check = "--check" in sys.argv[2:]
    with tempfile.TemporaryDirectory() as workdir:
        shutil.copy(os.path.join(ROOT, "examples", "chromatic.txt"), workdir)
        rows = [chromatic_cents(binary, code, workdir) for code in CODES]
        files = expected_files(rows)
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
        draw_spectrogram(binary, workdir, os.path.join(DOCS, "spectrogram.png"))
    return 0


if __name__ == "__main__":
    sys.exit(main())
