#!/usr/bin/env python3
"""Renders MIDI files built here byte by byte and measures every note's frequency from the WAV
file, against frequencies worked out here from the temperaments' constructions and the MIDI
Tuning Standard's definitions, sharing no code with the program.

usage: check_midi_tuning.py SYNTH_BINARY bends|tuning
  bends   RPN 0 set to 12 semitones and a bend of +4096 sound 600 cents up; half the default
          range sounds 100 cents up; in equal temperament and in W, where the bend adds to W's pitch
  tuning  a bulk dump of quarter-comma meantone and a single-note change of A4 to 432 Hz, in the
          file's own pitch whatever the temperament word; within 0.01 cents
Exit status 77 means numpy is not installed.
"""
import math
import os
import struct
import subprocess
import sys
import tempfile
import wave

SKIP = 77
RATE = 4000
NOTE_MS = 3000
TOLERANCE_CENTS = 0.01
PURE_FIFTH = 1200 * math.log2(3 / 2)
PYTHAGOREAN_COMMA = 1200 * math.log2(3 ** 12 / 2 ** 19)
SYNTONIC_COMMA = 1200 * math.log2(81 / 80)
# Pitch classes by fifths upward from C.
CIRCLE = [0, 7, 2, 9, 4, 11, 6, 1, 8, 3, 10, 5]


def var_len(n):
    groups = [n & 0x7F]
    n >>= 7
    while n:
        groups.insert(0, (n & 0x7F) | 0x80)
        n >>= 7
    return bytes(groups)


def midi_file(events):
    """A format 0 file at 480 ticks per quarter and 1 s per quarter; events are (delta, bytes)."""
    body = bytes([0x00, 0xFF, 0x51, 0x03]) + (1000000).to_bytes(3, "big")
    for delta, data in events:
        body += var_len(delta) + data
    body += bytes([0x00, 0xFF, 0x2F, 0x00])
    return b"MThd" + struct.pack(">IHHH", 6, 0, 1, 480) + b"MTrk" + struct.pack(">I", len(body)) + body


def note(key, ticks=NOTE_MS * 480 // 1000):
    return [(0, bytes([0x90, key, 100])), (ticks, bytes([0x80, key, 0]))]


def bend(value):
    return [(0, bytes([0xE0, value & 0x7F, value >> 7]))]


def bend_range(semitones):
    return [(0, bytes([0xB0, 101, 0])), (0, bytes([0xB0, 100, 0])), (0, bytes([0xB0, 6, semitones]))]


def sysex(message):
    return [(0, bytes([0xF0]) + var_len(len(message)) + message)]


def werckmeister_cents():
    """Werckmeister III on C: C-G, G-D, D-A and B-F# a quarter Pythagorean comma narrow, the rest pure."""
    tempered = {0, 1, 2, 5}  # the fifths from C, G, D and B, by their place on the circle
    cents = {0: 0.0}
    pitch = 0.0
    for step in range(11):
        pitch += PURE_FIFTH - (PYTHAGOREAN_COMMA / 4 if step in tempered else 0.0)
        cents[CIRCLE[step + 1]] = pitch % 1200
    return cents


def meantone_cents():
    """Quarter-comma meantone: eleven fifths a quarter syntonic comma narrow, Eb to G#, on C."""
    fifth = PURE_FIFTH - SYNTONIC_COMMA / 4
    cents = {}
    for place in range(-3, 9):  # Eb, Bb, F, C, G ... G#
        cents[CIRCLE[place % 12]] = (place * fifth) % 1200
    return cents


def hz(key, classes):
    """The key's frequency in a temperament of twelve pitch classes, A4 at 440 Hz."""
    octave_cents = classes[key % 12] + 1200 * (key // 12) - (classes[9] + 1200 * (69 // 12))
    return 440.0 * 2 ** (octave_cents / 1200)


def equal_hz(key):
    return 440.0 * 2 ** ((key - 69) / 12)


def tuning_bytes(frequency):
    """A frequency as the Tuning Standard sends it: the semitone below it, 14 bits of a semitone."""
    semitones = 69 + 12 * math.log2(frequency / 440.0)
    whole = math.floor(semitones)
    fraction = round((semitones - whole) * 16384)
    if fraction == 16384:
        whole, fraction = whole + 1, 0
    return bytes([whole, fraction >> 7, fraction & 0x7F])


def sent_hz(data):
    """What the three bytes say."""
    return 440.0 * 2 ** ((data[0] + (data[1] * 128 + data[2]) / 16384 - 69) / 12)


def bulk_dump(frequency_of_key):
    body = bytes([0x7E, 0x7F, 0x08, 0x01, 0x00]) + b"quarter-comma   "
    for key in range(128):
        body += tuning_bytes(frequency_of_key(key))
    checksum = 0
    for byte in body:
        checksum ^= byte
    return body + bytes([checksum & 0x7F, 0xF7])


def render(binary, workdir, events, words):
    import numpy as np

    path = os.path.join(workdir, "piece.mid")
    with open(path, "wb") as out:
        out.write(midi_file(events))
    wav_path = os.path.join(workdir, "piece.wav")
    subprocess.run([binary, "-q", "--seed=5", "-o", wav_path, *words, path], check=True)
    with wave.open(wav_path, "rb") as wav:
        return np.frombuffer(wav.readframes(wav.getnframes()), dtype="<i2").astype(float)


def measured_hz(samples):
    """The frequency of the strongest sine: the peak of a zero-padded FFT, then the maximum of
    the windowed spectrum found by golden-section search around it."""
    import numpy as np

    window = np.hanning(len(samples))
    x = samples * window
    padded = 1 << 20
    spectrum = np.abs(np.fft.rfft(x, padded))
    guess = (int(np.argmax(spectrum[1:])) + 1) * RATE / padded
    n = np.arange(len(x))

    def strength(f):
        return abs(np.dot(x, np.exp(-2j * np.pi * f * n / RATE)))

    low, high = guess - 2 * RATE / padded, guess + 2 * RATE / padded
    ratio = (math.sqrt(5) - 1) / 2
    for _ in range(60):
        a, b = high - ratio * (high - low), low + ratio * (high - low)
        if strength(a) < strength(b):
            low = a
        else:
            high = b
    return (low + high) / 2


def check_notes(binary, workdir, name, events, expected, words):
    """expected: one frequency per note, the notes one after another from 0 ms."""
    samples = render(binary, workdir, events, words)
    worst = 0.0
    per_note = NOTE_MS * RATE // 1000
    for i, frequency in enumerate(expected):
        # The sustain alone: the attack and the release left out.
        segment = samples[i * per_note + 400:(i + 1) * per_note - 400]
        off = 1200 * math.log2(measured_hz(segment) / frequency)
        if abs(off) > TOLERANCE_CENTS:
            raise SystemExit(f"{name}, note {i + 1} ({' '.join(words)}): measured {off:+.4f} cents from "
                             f"{frequency:.4f} Hz")
        worst = max(worst, abs(off))
    return len(expected), worst


def check_bends(binary, workdir):
    werckmeister = werckmeister_cents()
    checked, worst = 0, 0.0
    # RPN 0 at 12 semitones, +4096 on key 60: 600 cents; the default range, +4096 on key 64: 100 cents.
    events = bend_range(12) + bend(8192 + 4096) + note(60) + [(0, bytes([0xB0, 121, 0]))]
    events += bend_range(2) + bend(8192 + 4096) + note(64) + bend(8192 - 4096) + note(67) + bend(8192) + note(69)
    for words, pitch in (([], equal_hz), (["W"], lambda key: hz(key, werckmeister))):
        expected = [pitch(60) * 2 ** (600 / 1200), pitch(64) * 2 ** (100 / 1200), pitch(67) * 2 ** (-100 / 1200),
                    pitch(69)]
        count, off = check_notes(binary, workdir, "bends", events, expected, words)
        checked, worst = checked + count, max(worst, off)
    print(f"bends: {checked} notes within {worst:.4f} cents of their key's pitch plus the bend, in ET and W")
    return 0


def check_tuning(binary, workdir):
    meantone = meantone_cents()
    dump = bulk_dump(lambda key: hz(key, meantone))
    keys = [60, 62, 64, 65, 67, 68, 69, 70, 72]
    events = sysex(dump)
    for key in keys:
        events += note(key)
    expected = [sent_hz(tuning_bytes(hz(key, meantone))) for key in keys]
    checked, worst = 0, 0.0
    for words in ([], ["W"], ["P", "Eb"]):
        count, off = check_notes(binary, workdir, "meantone dump", events, expected, words)
        checked, worst = checked + count, max(worst, off)
        for key in keys:  # against the construction itself, within what three bytes can say
            assert abs(1200 * math.log2(sent_hz(tuning_bytes(hz(key, meantone))) / hz(key, meantone))) < 0.004
    change = bytes([0x7F, 0x7F, 0x08, 0x02, 0x00, 0x01, 69]) + tuning_bytes(432.0) + bytes([0xF7])
    for words in ([], ["M"]):
        count, off = check_notes(binary, workdir, "A4 at 432 Hz", sysex(change) + note(69) + note(57),
                                 [432.0, equal_hz(57) if not words else hz(57, meantone)], words)
        checked, worst = checked + count, max(worst, off)
    print(f"tuning: {checked} notes within {worst:.4f} cents of the file's tuning, whatever the temperament")
    return 0


def main():
    try:
        import numpy  # noqa: F401
    except ImportError:
        print("numpy is not installed: skipped")
        return SKIP
    binary, check = os.path.abspath(sys.argv[1]), sys.argv[2]
    with tempfile.TemporaryDirectory() as workdir:
        return {"bends": check_bends, "tuning": check_tuning}[check](binary, workdir)


if __name__ == "__main__":
    sys.exit(main())
