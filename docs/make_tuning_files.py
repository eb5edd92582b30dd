#!/usr/bin/env python3
"""Derives the tuning files and pictures of docs/ from the program's own tuning code.

usage: make_tuning_files.py TUNING_TABLE SYNTHESISER          write docs/scl/*.scl, docs/scl/*.kbm,
                                                              docs/temperament_deviations.csv,
                                                              docs/temperament_intervals.csv and the
                                                              PNG pictures (two pages: the twelve rows,
                                                              the library)
       make_tuning_files.py TUNING_TABLE SYNTHESISER --check  compare the committed .scl, .kbm and .csv
                                                              files with what the tuning code gives now;
                                                              exit 1 on a difference

TUNING_TABLE is build/velkaresonyth-tuning-table, which prints the cents of C4 to B4 of every
temperament in key C at A4 = 440 Hz, computed by the synthesiser's own tuning code, and the scale
of every temperament of the library as its construction builds it. Everything here is made from
those, after checking them against the note table that the synthesiser (SYNTHESISER,
build/velkaresonyth) prints while rendering examples/chromatic.txt in each temperament.
"""
import math
import os
import re
import shutil
import subprocess
import sys
import tempfile
from fractions import Fraction

DOCS = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(DOCS)
PITCH_CLASSES = ["C", "C#", "D", "Eb", "E", "F", "F#", "G", "G#", "A", "Bb", "B"]
CIRCLE_OF_FIFTHS = [(7 * i) % 12 for i in range(12)]  # C G D A E B F# C# G# Eb Bb F
PURE = {"fifth": 1200 * math.log2(3 / 2), "major third": 1200 * math.log2(5 / 4),
        "minor third": 1200 * math.log2(6 / 5)}
SEMITONES = {"fifth": 7, "major third": 4, "minor third": 3}
# Rows whose steps are written as ratios wherever the table's cents are a ratio to its listed digits.
RATIO_ROWS = ("Just-Intonation", "Pythagorean-Tuning")
LISTED_DECIMALS = 3


def tuning_table(binary):
    """Name, code and the cents of C4 to B4 of every row, and the library's temperaments, as the
    tuning table prints them."""
    output = subprocess.run([binary], capture_output=True, check=True).stdout.decode("utf-8")
    rows, library = [], []
    for line in output.splitlines():
        if line.startswith("#"):
            continue
        fields = line.split("\t")
        if fields[0] == "library":
            library.append(library_entry(fields))
            continue
        if len(fields) != 15 or int(fields[0]) != len(rows):
            raise SystemExit(f"unexpected tuning table line: {line!r}")
        code = "" if fields[2] == "-" else fields[2]
        rows.append((fields[1], code, [float(c) for c in fields[3:]]))
    if len(rows) != 12:
        raise SystemExit(f"expected 12 temperaments in the tuning table, read {len(rows)}")
    return rows, library


def library_entry(fields):
    """A temperament of the library: its name, description, the step of each pitch class C to B,
    and every step of its scale as (cents, ratio or None), the octave last."""
    name, description, degrees = fields[1], fields[2], [int(d) for d in fields[6].split(",")]
    steps = []
    for field in fields[7:]:
        cents, _, ratio = field.partition("=")
        steps.append((float(cents), Fraction(ratio) if ratio else None))
    if len(degrees) != 12 or not steps or steps[-1][0] != 1200:
        raise SystemExit(f"unexpected library line for {name}")
    return {"name": name, "description": description, "title": fields[3], "construction": fields[4],
            "source": fields[5], "degrees": degrees, "steps": steps}


def library_cents(entry):
    """The cents of C4 to B4 in key C: A4 at 6900, each key at its step."""
    def above_c(degree):
        return 0.0 if degree == 0 else entry["steps"][degree - 1][0]
    a = above_c(entry["degrees"][9])
    return [6900 + above_c(d) - a for d in entry["degrees"]]


def chromatic_cents(binary, words, workdir):
    """The output's temperament name (printed in key C only) and the cents printed for notes 60 to 72."""
    output = subprocess.run([binary, *words, "chromatic.txt"], cwd=workdir, capture_output=True,
                            check=True).stdout.decode("utf-8")
    name = re.search(r" Duration +\d+ ms    (\S+)\n", output)
    cents = [float(c) for c in re.findall(r" Note *\d+   \((-?[0-9.]+)\)", output)]
    if len(cents) != 13:
        raise SystemExit(f"{words}: expected 13 notes, read {len(cents)}")
    return name.group(1) if name else None, cents


def check_table_against_printed(table, printed):
    """Each row's cents agree with the synthesiser's note table to within its rounding to two decimals."""
    for (name, cents), (printed_name, shown) in zip(table, printed):
        if name != printed_name:
            raise SystemExit(f"tuning table row {name} is printed by the synthesiser as {printed_name}")
        for k, (value, text) in enumerate(zip(cents + [cents[0] + 1200], shown)):
            if abs(value - text) > 0.005 + 1e-9:
                raise SystemExit(f"{name} note {60 + k}: the tuning table gives {value:.6f}, "
                                 f"the synthesiser prints {text:.2f}")


def file_stem(name):
    return name.replace("(", "-").replace(")", "")


def scala_steps(cents):
    """The cents from C to each pitch class."""
    return [c - cents[0] for c in cents]


def simple_ratios():
    """Ratios 2^a 3^b 5^c within the octave, simplest first."""
    ratios = set()
    for b in range(-12, 13):
        for c in range(-2, 3):
            r = Fraction(3) ** b * Fraction(5) ** c
            while r < 1:
                r *= 2
            while r >= 2:
                r /= 2
            ratios.add(r)
    return sorted(ratios, key=lambda r: (r.numerator * r.denominator, r))


RATIOS = simple_ratios()


def ratio_for(step):
    """The simplest ratio whose cents equal the step to the table's listed digits, or None."""
    for r in RATIOS:
        if round(1200 * math.log2(r), LISTED_DECIMALS) == round(step, LISTED_DECIMALS):
            return r
    return None


def decimals(cents):
    """At least three decimals, and as many of five as the value needs."""
    text = f"{cents:.5f}".rstrip("0")
    whole, fraction = text.split(".")
    return f"{whole}.{fraction.ljust(3, '0')}"


def pitch_text(name, step):
    ratio = ratio_for(step) if name in RATIO_ROWS else None
    return f"{ratio.numerator}/{ratio.denominator}" if ratio else decimals(step)


def library_scala_text(entry):
    steps = entry["steps"]
    lines = [f"! {entry['name']}.scl", "!", entry["description"], f" {len(steps)}", "!"]
    lines += [f" {ratio.numerator}/{ratio.denominator}" if ratio else f" {decimals(cents)}" for cents, ratio in steps]
    return "\n".join(lines) + "\n"


def library_kbm_text(entry):
    """The twelve keys on their steps, middle C (60) on step 0, A4 (69) at 440 Hz."""
    octave = len(entry["steps"])
    return (f"! {entry['name']}.kbm\n"
            f"! The twelve keys of each octave on the steps of the {octave}-step scale, middle C (60) on step 0,\n"
            "! A4 (69) at 440 Hz.\n"
            "! Map size\n12\n! First MIDI note number to retune\n0\n! Last MIDI note number to retune\n127\n"
            "! Middle note where the first entry of the mapping is mapped to\n60\n"
            "! Reference note for which frequency is given\n69\n! Frequency to tune the above note to\n440.0\n"
            f"! Scale degree to consider as formal octave\n{octave}\n! Mapping\n"
            + "".join(f"{degree}\n" for degree in entry["degrees"]))


def scala_text(name, steps):
    lines = [f"! {file_stem(name)}.scl", "!", f"{name}, relative to C, as rendered by velkaresonyth",
             " 12", "!"] + [f" {pitch_text(name, s)}" for s in steps[1:]] + [" 2/1"]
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


def pure_thirds(cents):
    """The notes whose major and minor thirds above are pure, to a thousandth of a cent."""
    told = []
    for kind in ("major third", "minor third"):
        on = [PITCH_CLASSES[p] for p in CIRCLE_OF_FIFTHS
              if abs(interval(cents, p, SEMITONES[kind]) - PURE[kind]) < 0.001]
        told.append(f"{kind.split()[0]} on {', '.join(on)}" if on else f"no {kind}")
    return "; ".join(told)


def dashed(text, dash):
    """Fifths named by their notes, C-G, with the dash the document writes between notes."""
    return re.sub(r"\b([A-G][#b]?)-([A-G][#b]?)\b", lambda m: m.group(1) + dash + m.group(2), text)


# The library's table in the README and in the manual lies between these lines, made from the
# tuning code.
README_MARKS = ("<!-- the library's table, made by docs/make_tuning_files.py -->\n", "<!-- end of the library's table -->\n")
MANUAL_MARKS = ('.\\" the library\'s table, made from the tuning code\n', '.\\" end of the library\'s table\n')


def readme_table(library):
    lines = ["| Name | Temperament | Construction, on C | Source and date | Pure thirds |",
             "|---|---|---|---|---|"]
    for entry in library:
        lines.append(f"| `{entry['name']}` | {entry['title']} | {dashed(entry['construction'], '–')} | "
                     f"{entry['source']} | {pure_thirds(library_cents(entry))} |")
    return "\n".join(lines) + "\n"


def troff_text(text):
    return text.replace("\\", "\\e").replace("-", "\\-")


def manual_table(library):
    lines = [".TS", "tab(\t);", "lb lb", "l lx.", "Name\tTemperament"]
    for entry in library:
        construction = troff_text(dashed(entry["construction"], "\0")).replace("\0", "\\(en")
        lines.append(f"{troff_text(entry['name'])}\tT{{\n{troff_text(entry['title'])}: {construction}. "
                     f"Source and date: {troff_text(entry['source'])}. Pure thirds: "
                     f"{troff_text(pure_thirds(library_cents(entry)))}.\nT}}")
    return "\n".join(lines + [".TE"]) + "\n"


def with_table(path, marks, table):
    """The document's text with the table between its marks."""
    text = open(path, encoding="utf-8").read()
    start, end = text.find(marks[0]), text.find(marks[1])
    if start < 0 or end < start:
        raise SystemExit(f"{path}: no marks for the library's table")
    return text[:start + len(marks[0])] + table + text[end:]


def deviations(cents):
    """Cents of each pitch class from equal temperament; A is 0, as it stays at the pitch standard."""
    return [c - 100 * (60 + i) for i, c in enumerate(cents)]


def interval(cents, low, semitones):
    """The size in cents from pitch class low up by the given semitones, the octave repeating."""
    high = low + semitones
    return cents[high % 12] + 1200 * (high // 12) - cents[low]


def intervals(cents, kind):
    return [interval(cents, p, SEMITONES[kind]) for p in range(12)]


def csv_text(rows):
    header = "temperament," + ",".join(PITCH_CLASSES) + "\n"
    body = "".join(name + "," + ",".join(f"{d:.3f}" for d in deviations(cents)) + "\n" for name, cents in rows)
    return header + body


def intervals_csv_text(rows):
    header = "temperament," + ",".join(f"{kind} {p}" for kind in PURE for p in PITCH_CLASSES) + "\n"
    body = "".join(name + "," + ",".join(f"{size:.3f}" for kind in PURE for size in intervals(cents, kind)) + "\n"
                   for name, cents in rows)
    return header + body


def expected_files(rows, library):
    files = {os.path.join("scl", file_stem(name) + ".scl"): scala_text(name, scala_steps(cents))
             for name, cents in rows}
    files[os.path.join("scl", "a4-440.kbm")] = KBM_TEXT
    for entry in library:
        files[os.path.join("scl", entry["name"] + ".scl")] = library_scala_text(entry)
        if len(entry["steps"]) != 12:
            files[os.path.join("scl", entry["name"] + ".kbm")] = library_kbm_text(entry)
    files[os.path.join("..", "README.md")] = with_table(os.path.join(ROOT, "README.md"), README_MARKS,
                                                        readme_table(library))
    files["velkaresonyth.1"] = with_table(os.path.join(DOCS, "velkaresonyth.1"), MANUAL_MARKS, manual_table(library))
    every = rows + [(entry["name"], library_cents(entry)) for entry in library]
    files["temperament_deviations.csv"] = csv_text(every)
    files["temperament_intervals.csv"] = intervals_csv_text(every)
    return files


def label_bars(ax, xs, values, color):
    """Each bar's value at its end; a value that rounds to 0 gets a diamond, so it is not taken for a missing bar."""
    for x, v in zip(xs, values):
        if abs(v) < 0.05:
            ax.plot([x], [0], marker="D", markersize=5, color=color, markeredgecolor="black", markeredgewidth=0.6,
                    linestyle="none", zorder=3)
            text, y, va = "0", 2.2, "bottom"
        else:
            text, y, va = f"{v:+.1f}", v + (0.8 if v > 0 else -0.8), "bottom" if v > 0 else "top"
        ax.text(x, y, text.replace("-", "\u2212"), ha="center", va=va, fontsize=7, color="#222222")


def value_limits(values, low, high):
    """The chart's range: the twelve rows' own, widened where a temperament of the library needs more."""
    return min(low, min(values) - 5), max(high, max(values) + 5)


def draw_chart(rows, path, what):
    import matplotlib
    matplotlib.use("Agg")
    import matplotlib.pyplot as plt

    lines = (len(rows) + 2) // 3
    fig, axes = plt.subplots(lines, 3, figsize=(13, 3 * lines), sharex=True, sharey=True, squeeze=False)
    for ax in axes.flat[len(rows):]:
        ax.set_visible(False)
    limits = value_limits([d for _, cents in rows for d in deviations(cents)], -24, 37)
    for ax, (name, cents) in zip(axes.flat, rows):
        values = deviations(cents)
        colors = ["#3b6ea5" if d >= 0 else "#c0504d" for d in values]
        ax.bar(range(12), values, color=colors, width=0.7)
        label_bars(ax, range(12), values, "#888888")
        ax.axhline(0, color="black", linewidth=0.6)
        ax.set_title(name, fontsize=10)
        ax.set_xticks(range(12), PITCH_CLASSES, fontsize=8)
        ax.set_ylim(*limits)
        if len(rows) % 3 != 0:
            ax.tick_params(labelbottom=True)  # the last line is short: every chart names its notes
        ax.grid(axis="y", linewidth=0.3)
    for ax in axes[:, 0]:
        ax.set_ylabel("cents from equal")
    fig.suptitle(f"Deviation of each pitch class from equal temperament in cents, key C: {what}\n"
                 "A stays at the pitch standard (440 Hz here) in every temperament, so its deviation is 0; "
                 "a diamond marks a deviation of 0", y=1 - 0.1 / (3 * lines))
    fig.tight_layout(rect=(0, 0, 1, 1 - 0.55 / (3 * lines)))
    fig.savefig(path, dpi=80)


INTERVAL_COLORS = {"fifth": "#3b6ea5", "major third": "#d08b2c", "minor third": "#5f9e4f"}


def draw_intervals(rows, path, what):
    """Each temperament's twelve fifths, major thirds and minor thirds against pure, round the circle of fifths."""
    import matplotlib
    matplotlib.use("Agg")
    import matplotlib.lines
    import matplotlib.pyplot as plt

    fig, axes = plt.subplots(len(rows), 1, figsize=(15, 2.5 * len(rows)), sharex=True, sharey=True, squeeze=False)
    axes = axes[:, 0]
    width = 0.29
    limits = value_limits([size - PURE[kind] for _, cents in rows for kind in PURE for size in intervals(cents, kind)],
                          -56, 52)
    for ax, (name, cents) in zip(axes.flat, rows):
        for shift, kind in zip((-width, 0, width), PURE):
            sizes = intervals(cents, kind)
            xs = [x + shift for x in range(12)]
            values = [sizes[p] - PURE[kind] for p in CIRCLE_OF_FIFTHS]
            ax.bar(xs, values, width=width, color=INTERVAL_COLORS[kind], label=kind)
            label_bars(ax, xs, values, INTERVAL_COLORS[kind])
        ax.axhline(0, color="black", linewidth=0.6)
        ax.set_title(name, fontsize=11, loc="left")
        ax.set_xticks(range(12), [PITCH_CLASSES[p] for p in CIRCLE_OF_FIFTHS], fontsize=10)
        ax.tick_params(labelbottom=True)
        ax.set_xlim(-0.55, 11.55)
        ax.set_ylim(*limits)
        ax.set_yticks(range(-40, 41, 20))
        ax.set_ylabel("cents from pure", fontsize=9)
        ax.grid(axis="y", linewidth=0.3)
    axes[-1].set_xlabel("lower note, round the circle of fifths", fontsize=10)
    handles, labels = axes[0].get_legend_handles_labels()
    handles.append(matplotlib.lines.Line2D([], [], marker="D", markersize=6, color="#888888",
                                           markeredgecolor="black", markeredgewidth=0.6, linestyle="none"))
    labels.append("pure: 0 cents, no bar")
    height = 2.5 * len(rows)  # inches; the title and the legend take the same inches on every page
    fig.suptitle("Size of the fifth, the major third and the minor third on each note against pure "
                 f"({PURE['fifth']:.3f}, {PURE['major third']:.3f} and {PURE['minor third']:.3f} cents)\n"
                 f"in key C, {what}; A stays at the pitch standard in every temperament", fontsize=13,
                 y=1 - 0.15 / height)
    fig.legend(handles, labels, loc="upper center", ncol=4, fontsize=11, bbox_to_anchor=(0.5, 1 - 0.75 / height))
    fig.tight_layout(rect=(0, 0, 1, 1 - 1.02 / height))
    fig.savefig(path, dpi=80)


def main():
    if len(sys.argv) < 3:
        raise SystemExit(__doc__)
    table_binary, synthesiser = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])
    check = "--check" in sys.argv[3:]
    coded, library = tuning_table(table_binary)
    rows = [(name, cents) for name, _, cents in coded]
    library_rows = [(entry["name"], library_cents(entry)) for entry in library]
    with tempfile.TemporaryDirectory() as workdir:
        shutil.copy(os.path.join(ROOT, "examples", "chromatic.txt"), workdir)
        printed = [chromatic_cents(synthesiser, [code] if code else [], workdir) for _, code, _ in coded]
        printed_library = [chromatic_cents(synthesiser, [f"--temperament={name}"], workdir) for name, _ in library_rows]
    check_table_against_printed(rows + library_rows, printed + printed_library)
    files = expected_files(rows, library)
    if check:
        differing = []
        for relative, text in files.items():
            path = os.path.join(DOCS, relative)
            if not os.path.exists(path) or open(path, encoding="utf-8").read() != text:
                differing.append(relative)
        if differing:
            print("differ from the tuning code:", ", ".join(differing))
            return 1
        print(f"{len(files)} tuning files agree with the tuning code and the synthesiser's note table")
        return 0
    os.makedirs(os.path.join(DOCS, "scl"), exist_ok=True)
    for relative, text in files.items():
        with open(os.path.join(DOCS, relative), "w", encoding="utf-8") as out:
            out.write(text)
    draw_chart(rows, os.path.join(DOCS, "temperaments.png"), "the twelve temperaments")
    draw_intervals(rows, os.path.join(DOCS, "fifths_and_thirds.png"), "the twelve temperaments")
    draw_chart(library_rows, os.path.join(DOCS, "library_temperaments.png"), "the library")
    draw_intervals(library_rows, os.path.join(DOCS, "library_fifths_and_thirds.png"), "the library")
    return 0


if __name__ == "__main__":
    sys.exit(main())
