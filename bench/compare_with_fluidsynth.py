#!/usr/bin/env python3
"""Renders the same 1-hour 4-voice piece with the program and with FluidSynth, alternately, and
prints the time ratio and the peak memory of each.

usage: compare_with_fluidsynth.py BINARY [ROUNDS] [SOUNDFONT]

The piece: four voices in one channel, chords of 2 s, a cadence of eight chords (I IV V I vi ii
V I) in each of the twelve major keys in turn, for one hour (1800 chords, 7200 notes). The
program renders it at 48000 Hz with --tone=organ (mono); FluidSynth renders the same notes as a
Standard MIDI File with the General MIDI church organ to a 48000 Hz WAV file
(`fluidsynth -ni -F out.wav -r 48000 font.sf2 piece.mid`, stereo, its reverb and chorus as they
come). The program renders on one thread (--threads=1) and on every core. Prints the median of
the paired whole-process time ratios (program / FluidSynth) and the
peak resident memory of each from /usr/bin/time -v, the program's also against the size of the
file it writes. The program renders the piece a second time with its notes in cents, each chord
a hundredth of a cent above the one before: no two chords share a frequency, so that the values
of one pitch cannot be shared between its notes and nearly every note is computed on its own.
"""
import os
import statistics
import struct
import subprocess
import sys
import tempfile

from compare_with_sox import timed

RATE = 48000
CHORD_MS = 2000
HOUR_MS = 3600 * 1000
FONT = "/usr/share/sounds/sf2/FluidR3_GM.sf2"
CHURCH_ORGAN = 19  # General MIDI program 20, counted from 0

# Bass, tenor, alto, soprano of each chord of the cadence in C, as MIDI note numbers.
CADENCE = [
    (48, 64, 67, 72),  # I
    (53, 65, 69, 72),  # IV
    (55, 62, 67, 71),  # V
    (48, 64, 67, 72),  # I
    (57, 64, 69, 72),  # vi
    (50, 62, 65, 69),  # ii
    (55, 62, 67, 71),  # V
    (48, 64, 67, 72),  # I
]


def chorale_notes():
    """(onset ms, MIDI note, duration ms) of every voice of every chord, the keys a fifth apart."""
    notes = []
    for chord in range(HOUR_MS // CHORD_MS):
        key = (chord // len(CADENCE)) * 7 % 12
        shift = key - 12 if key > 6 else key
        notes += [(chord * CHORD_MS, pitch + shift, CHORD_MS) for pitch in CADENCE[chord % len(CADENCE)]]
    return notes


def apart_in_cents(notes):
    """The same notes in cents, every chord 0.01 cent above the chord before."""
    return [(onset, f"{note * 100 + onset // CHORD_MS * 0.01:.2f}", duration) for onset, note, duration in notes]


def write_notes(path, notes):
    with open(path, "w") as out:
        out.writelines(f"{onset} {note} {duration}\n" for onset, note, duration in notes)


def var_len(value):
    data = [value & 0x7F]
    value >>= 7
    while value:
        data.append(0x80 | (value & 0x7F))
        value >>= 7
    return bytes(reversed(data))


def write_midi(path, notes):
    """A format 0 file, one tick a millisecond (500 ticks a quarter at 500000 us a quarter)."""
    events = []
    for onset, note, duration in notes:
        events.append((onset + duration, 0, bytes([0x80, note, 0])))  # offs before ons at the same tick
        events.append((onset, 1, bytes([0x90, note, 100])))
    events.sort(key=lambda event: (event[0], event[1]))
    track = bytearray(b"\x00\xff\x51\x03\x07\xa1\x20" + b"\x00" + bytes([0xC0, CHURCH_ORGAN]))
    now = 0
    for tick, _, message in events:
        track += var_len(tick - now) + message
        now = tick
    track += b"\x00\xff\x2f\x00"
    with open(path, "wb") as out:
        out.write(b"MThd" + struct.pack(">IHHH", 6, 0, 1, 500))
        out.write(b"MTrk" + struct.pack(">I", len(track)) + track)


def main():
    binary = os.path.abspath(sys.argv[1])
    rounds = int(sys.argv[2]) if len(sys.argv) > 2 else 5
    font = sys.argv[3] if len(sys.argv) > 3 else FONT
    notes = chorale_notes()
    with tempfile.TemporaryDirectory() as workdir:
        write_notes(os.path.join(workdir, "hour_chorale.txt"), notes)
        write_notes(os.path.join(workdir, "hour_chorale_apart.txt"), apart_in_cents(notes))
        write_midi(os.path.join(workdir, "hour_chorale.mid"), notes)
        program = [binary, "-q", "--seed=1", "--gain=auto", f"--max-notes={len(notes)}", f"--rate={RATE}",
                   "--tone=organ", "-o", "program.wav"]
        fluidsynth = ["fluidsynth", "-ni", "-F", "fluidsynth.wav", "-r", str(RATE), font, "hour_chorale.mid"]
        runs = {(piece, threads): ([], [], 0) for piece in ("hour_chorale.txt", "hour_chorale_apart.txt")
                for threads in ("one thread", "every core")}
        fluid_times, fluid_peak = [], 0
        for _ in range(rounds):
            fluid_time, peak = timed(fluidsynth, workdir)
            fluid_peak = max(fluid_peak, peak)
            fluid_times.append(fluid_time)
            for (piece, threads), (times, ratios, program_peak) in runs.items():
                command = program + (["--threads=1"] if threads == "one thread" else []) + [piece]
                program_time, peak = timed(command, workdir)
                times.append(program_time)
                ratios.append(program_time / fluid_time)
                runs[(piece, threads)] = (times, ratios, max(program_peak, peak))
        file_kib = os.path.getsize(os.path.join(workdir, "program.wav")) / 1024
        fluid_file_kib = os.path.getsize(os.path.join(workdir, "fluidsynth.wav")) / 1024
    print(f"1 hour, 4 voices, {len(notes)} notes, {RATE} Hz, organ; FluidSynth {statistics.median(fluid_times):.2f} s "
          f"(median of {rounds}), peak memory {fluid_peak / 1024:.1f} MiB (its file {fluid_file_kib / 1024:.1f} MiB, "
          f"stereo)")
    for (piece, threads), (times, ratios, program_peak) in runs.items():
        print(f"{piece:24s} {threads:10s} program {statistics.median(times):.2f} s, program/FluidSynth median "
              f"{statistics.median(ratios):.3f} (range {min(ratios):.3f}-{max(ratios):.3f}, {rounds} pairs); "
              f"peak memory {program_peak / 1024:.1f} MiB = {program_peak / file_kib:.3f} x its file "
              f"({file_kib / 1024:.1f} MiB, mono)")


if __name__ == "__main__":
    main()
