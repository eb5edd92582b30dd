#!/usr/bin/env python3
"""Measures temperaments of the library from the sound: renders C4 to B4 in each, finds every
note's frequency by FFT from the WAV file, and compares each pitch class with the temperament's
construction, built here from its fifths or its string lengths, and one interval of each with its
published figure or, where the construction makes it plain, its size by formula.

usage: check_library.py BINARY
Exit status 77 means numpy is not installed.
"""
import math
import os
import subprocess
import sys
import tempfile
import wave

SKIP = 77
RATE = 4000
NOTE_SECONDS = 2
FIFTH = 1200 * math.log2(3 / 2)
PC = 12 * FIFTH - 8400          # Pythagorean comma
THIRD = 1200 * math.log2(5 / 4)
SC = 4 * FIFTH - 2400 - THIRD   # syntonic comma
SCHISMA = PC - SC
C, Cs, D, Eb, E, F, Fs, G, Gs, A, Bb, B = range(12)


def by_fifths(narrowed):
    """Cents above C of each pitch class: pure fifths but those narrowed, walked up from C."""
    cents, walked, note = [0.0] * 12, 0.0, C
    for _ in range(11):
        walked += FIFTH - narrowed.get(note, 0.0)
        note = (note + 7) % 12
        cents[note] = walked % 1200
    return cents


def meantone(narrowing):
    """Eleven fifths narrowed alike from Eb to G#, walked up from Eb."""
    cents, walked, note = [0.0] * 12, 0.0, Eb
    for _ in range(11):
        walked += FIFTH - narrowing
        note = (note + 7) % 12
        cents[note] = walked
    return [(c - cents[C]) % 1200 for c in cents]


def by_lengths(lengths):
    """Cents above C of each pitch class at its string length: C's length over its own."""
    return [1200 * math.log2(lengths[0] / length) for length in lengths]


YOUNG_SHARE = (PC - 3 * SC / 4) / 4  # what the four fifths from C leave of the Pythagorean comma, in four


def equal_spelled(divisions, fifth):
    """Each key on the step its spelling by fifths from Eb to G# gives it."""
    steps = {(C + 7 * k) % 12: (k * fifth) % divisions for k in range(-3, 9)}
    return [1200 * steps[p] / divisions for p in range(12)]


# (name, cents above C built from the construction, a published interval: low note, semitones, cents)
TEMPERAMENTS = [
    ("kirnberger3", by_fifths({C: SC / 4, G: SC / 4, D: SC / 4, A: SC / 4, Fs: SCHISMA}), (C, 4, 386.314)),
    ("meantone-1-6", meantone(SC / 6), (C, 7, 698.371)),
    ("werckmeister4", by_fifths({C: PC / 3, D: PC / 3, E: PC / 3, Fs: PC / 3, Bb: PC / 3, Gs: -PC / 3, Eb: -PC / 3}),
     (Gs, 4, 415.640)),
    ("kellner", by_fifths({C: PC / 5, G: PC / 5, D: PC / 5, A: PC / 5, B: PC / 5}), (C, 4, 389.052)),
    ("lehman", by_fifths({F: PC / 6, C: PC / 6, G: PC / 6, D: PC / 6, A: PC / 6, Cs: PC / 12, Gs: PC / 12,
                          Eb: PC / 12, Bb: -PC / 12}), (E, 4, 405.865)),
    ("equal-53", equal_spelled(53, 31), (C, 4, 407.547)),
    # Bb-D pure: D's 176 is 4/5 of Bb's 110 an octave down.
    ("werckmeister6", by_lengths([196, 186, 176, 165, 156, 147, 139, 131, 124, 117, 110, 104]), (Bb, 4, THIRD)),
    ("young1", by_fifths({C: 3 * SC / 16, G: 3 * SC / 16, D: 3 * SC / 16, A: 3 * SC / 16,
                          E: YOUNG_SHARE, B: YOUNG_SHARE, Bb: YOUNG_SHARE, F: YOUNG_SHARE}),
     (E, 4, THIRD + SC - 2 * YOUNG_SHARE)),
]
TOLERANCE = 0.01  # cents, far below the schisma that tells Kirnberger III's layouts apart


def measured_peak_hz(samples):
    import numpy as np

    padded = 1 << 22
    window = np.hanning(len(samples))
    spectrum = np.abs(np.fft.rfft(samples * window, padded))
    k = int(np.argmax(spectrum[1:])) + 1
    a, b, c = np.log(spectrum[k - 1:k + 2] + 1e-12)
    offset = 0.5 * (a - c) / (a - 2 * b + c)
    return (k + offset) * RATE / padded


def main():
    try:
        import numpy as np
    except ImportError:
        print("numpy is not installed: skipped")
        return SKIP
    binary = os.path.abspath(sys.argv[1])
    worst = 0.0
    with tempfile.TemporaryDirectory() as workdir:
        with open(os.path.join(workdir, "octave.txt"), "w") as notes:
            notes.writelines(f"{i * NOTE_SECONDS * 1000} {60 + i} {NOTE_SECONDS * 1000}\n" for i in range(12))
        for name, built, (low, semitones, published) in TEMPERAMENTS:
            subprocess.run([binary, "-q", "--seed=7", f"--temperament={name}", "octave.txt"], cwd=workdir, check=True)
            with wave.open(os.path.join(workdir, f"octave_{name}.wav"), "rb") as wav:
                samples = np.frombuffer(wav.readframes(wav.getnframes()), dtype="<i2").astype(float)
            length = NOTE_SECONDS * RATE
            # Cents above C4, from the measured frequencies; A4 stays at 440 Hz.
            hz = [measured_peak_hz(samples[i * length:(i + 1) * length]) for i in range(12)]
            measured = [1200 * math.log2(f / hz[C]) for f in hz]
            if abs(hz[A] - 440) > 0.005:
                raise SystemExit(f"{name}: A4 measured {hz[A]:.4f} Hz")
            for p in range(12):
                worst = max(worst, abs(measured[p] - built[p]))
                if abs(measured[p] - built[p]) > TOLERANCE:
                    raise SystemExit(f"{name}: pitch class {p} measured {measured[p]:.4f} cents above C, "
                                     f"the construction gives {built[p]:.4f}")
            high = low + semitones
            size = measured[high % 12] + 1200 * (high // 12) - measured[low]
            if abs(size - published) > TOLERANCE:
                raise SystemExit(f"{name}: the interval from {low} up {semitones} semitones measures {size:.4f} "
                                 f"cents, published {published}")
    print(f"library: {len(TEMPERAMENTS)} temperaments measured by FFT, every pitch class within {worst:.6f} cents "
          f"of its construction")
    return 0


if __name__ == "__main__":
    sys.exit(main())
