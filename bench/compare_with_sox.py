#!/usr/bin/env python3
"""Renders the same pieces with the program and with SoX, alternately, and prints time ratios.

usage: compare_with_sox.py BINARY [ROUNDS]

For each 1-hour piece (1024 notes one at a time, MIDI pitches 1 to 127 in turn; mono, and
stereo with alternating channels) both tools render the same notes at 4000 samples per second, with the same amplitude and envelope lengths (SoX: one synth
chain per note, linear fades). Prints the median of the paired whole-process time ratios
(program / SoX) and the peak memory of each.
"""
import os
import re
import statistics
import subprocess
import sys
import tempfile
import time

RATE = 4000


def consecutive_notes(total_ms, count, stereo):
    """One note at a time, MIDI pitches 1 to 127 in turn; in stereo the channels alternate."""
    step = total_ms // count
    return [(i * step, (i % 127 + 1) * (-1 if stereo and i % 2 else 1), step) for i in range(count)]


def write_notes(path, notes):
    with open(path, "w") as out:
        out.writelines(f"{onset} {value} {duration}\n" for onset, value, duration in notes)


def sox_command(notes, out_path, stereo):
    args = ["sox", "-D", "-r", str(RATE), "-n", "-b", "16", "-c", "2" if stereo else "1", out_path]
    for index, (_, value, duration) in enumerate(notes):
        hz = 440.0 * 2 ** ((abs(value) - 69) / 12)
        period = int(RATE / hz)
        seconds = duration / 1000
        if index:
            args.append(":")
        args += ["synth", f"{seconds}", "sine", f"{hz:.6f}", "vol", f"{10000 / 32768:.6f}",
                 "fade", "t", f"{8 * period / RATE}", f"{seconds}", f"{4 * period / RATE}"]
        if stereo:
            args += ["remix", "0", "1"] if value < 0 else ["remix", "1", "0"]
    return args


def timed(command, cwd):
    """Wall time and peak resident memory (KiB) of one whole process, started with nothing left
    to write back, so that neither tool's sync pays for the other's output."""
    os.sync()
    start = time.perf_counter()
    result = subprocess.run(["/usr/bin/time", "-v", *command], cwd=cwd, capture_output=True, text=True)
    elapsed = time.perf_counter() - start
    if result.returncode != 0:
        raise SystemExit(f"{command[0]} failed:\n{result.stderr[-2000:]}")
    peak = int(re.search(r"Maximum resident set size \(kbytes\): (\d+)", result.stderr).group(1))
    return elapsed, peak


def compare(binary, workdir, name, stereo, rounds):
    notes = consecutive_notes(3600 * 1000, 1024, stereo)
    write_notes(os.path.join(workdir, name + ".txt"), notes)
    sox = sox_command(notes, os.path.join(workdir, name + "_sox.wav"), stereo)
    ratios, program_peak, sox_peak = [], 0, 0
    for _ in range(rounds):
        program_time, peak = timed([binary, name + ".txt"], workdir)
        program_peak = max(program_peak, peak)
        sox_time, peak = timed(sox, workdir)
        sox_peak = max(sox_peak, peak)
        ratios.append(program_time / sox_time)
    buffers_kib = 3600 * RATE * 2 * (2 if stereo else 1) / 1024
    print(f"{name:12s} program/SoX median {statistics.median(ratios):.3f} "
          f"(range {min(ratios):.3f}-{max(ratios):.3f}, {rounds} pairs); peak memory: program "
          f"{program_peak / 1024:.1f} MiB = {program_peak / buffers_kib:.3f} x channel buffers, "
          f"SoX {sox_peak / 1024:.1f} MiB")


def main():
    binary = os.path.abspath(sys.argv[1])
    rounds = int(sys.argv[2]) if len(sys.argv) > 2 else 5
    with tempfile.TemporaryDirectory() as workdir:
        compare(binary, workdir, "hour_mono", False, rounds)
        compare(binary, workdir, "hour_stereo", True, rounds)


if __name__ == "__main__":
    main()
