#!/usr/bin/env python3
"""Converts the bundled MIDI chorale under a just scale and A4 = 415 Hz, renders each voice, and
finds every note's frequency by FFT, against the frequency this script works out on its own from
the scale's ratios and the keys of examples/chorale.txt.

usage: check_midi_rendering.py MIDI_BINARY SYNTH_BINARY SOURCE_DIR
Exit status 77 means numpy is not installed.
"""
import math
import os
import subprocess
import sys
import tempfile
import wave

from check_rendering import measured_peak_hz

SKIP = 77
RATIOS = [(16, 15), (9, 8), (6, 5), (5, 4), (4, 3), (45, 32), (3, 2), (8, 5), (5, 3), (9, 5), (15, 8), (2, 1)]
SCALE = "! just.scl\n5-limit just intonation\n 12\n!\n" + "".join(f" {n}/{d}\n" for n, d in RATIOS)
MAP = "! a415.kbm\n12\n0\n127\n60\n69\n415.0\n12\n" + "".join(f"{k}\n" for k in range(12))
TOLERANCE_HZ = 0.01
VOICES = {2: 0, 3: 1, 4: 2, 5: 3}  # track: rank of the voice within each chord, highest first


def just_hz(key):
    """Degree 0 on key 60, key 69 at 415 Hz, each octave a 2/1."""
    def cents(k):
        octave, degree = divmod(k - 60, 12)
        return 1200 * octave + (0 if degree == 0 else 1200 * math.log2(RATIOS[degree - 1][0] / RATIOS[degree - 1][1]))
    return 415.0 * 2 ** ((cents(key) - cents(69)) / 1200)


def chorale_voices(path):
    """The notes of each voice of the note list as (onset ms, duration ms, key), by track number."""
    with open(path) as text:
        fields = [int(f) for f in text.read().split()]
    chords = {}
    for i in range(0, len(fields), 3):
        chords.setdefault(fields[i], []).append((abs(fields[i + 1]), fields[i + 2]))
    voices = {track: [] for track in VOICES}
    for onset in sorted(chords):
        ranked = sorted(chords[onset], reverse=True)
        for track, rank in VOICES.items():
            key, duration = ranked[rank]
            voices[track].append((onset, duration, key))
    return voices


def render_voice(midi, synth, source, workdir, track):
    notes = os.path.join(workdir, f"voice{track}.txt")
    subprocess.run([midi, "--scl", "just.scl", "--kbm", "a415.kbm", "--tracks", str(track), "-o", notes,
                    os.path.join(source, "examples", "chorale.mid")], cwd=workdir, check=True, capture_output=True)
    subprocess.run([synth, notes], cwd=workdir, check=True, capture_output=True)
    import numpy as np
    with wave.open(os.path.join(workdir, f"voice{track}_Equal-Temperament.wav"), "rb") as wav:
        return np.frombuffer(wav.readframes(wav.getnframes()), dtype="<i2").astype(float)


def main():
    try:
        import numpy  # noqa: F401
    except ImportError:
        print("numpy is not installed: skipped")
        return SKIP
    midi, synth, source = (os.path.abspath(a) for a in sys.argv[1:4])
    voices = chorale_voices(os.path.join(source, "examples", "chorale.txt"))
    worst = 0.0
    checked = 0
    with tempfile.TemporaryDirectory() as workdir:
        with open(os.path.join(workdir, "just.scl"), "w") as out:
            out.write(SCALE)
        with open(os.path.join(workdir, "a415.kbm"), "w") as out:
            out.write(MAP)
        for track, notes in voices.items():
            samples = render_voice(midi, synth, source, workdir, track)
            for onset, duration, key in notes:
                measured = measured_peak_hz(samples[onset * 4:(onset + duration) * 4])
                expected = just_hz(key)
                if abs(measured - expected) > TOLERANCE_HZ:
                    raise SystemExit(f"track {track}, key {key} at {onset} ms: measured {measured:.4f} Hz, "
                                     f"expected {expected:.4f} Hz")
                worst = max(worst, abs(measured - expected))
                checked += 1
    print(f"midi: {checked} notes of 4 voices within {worst:.4f} Hz of their just frequency at A4 = 415 Hz")
    return 0


if __name__ == "__main__":
    sys.exit(main())
