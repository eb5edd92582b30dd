#!/usr/bin/env python3
"""The companion's retuned MIDI files as two independent synthesisers sound them.

usage: check_retuned_render.py COMPANION

A piece of twelve organ notes, one of each pitch class, each with a second voice a tenth below
it, is retuned into Werckmeister III in E flat: by bends and rendered by FluidSynth, by the MIDI
Tuning Standard and rendered by TiMidity++. Each note's shift, measured by FFT against the same
piece rendered unretuned, matches its deviation, built here from the temperament's fifths, within
1.5 cents: the synthesisers' own bends are not exact to less. Exit 77 when a player, the sound
font, numpy or mido is missing."""
import math
import os
import shutil
import subprocess
import sys
import tempfile
import wave

try:
    import mido
    import numpy as np
except ImportError:
    print("numpy or mido is not installed")
    sys.exit(77)

COMPANION = sys.argv[1]
SOUND_FONT = "/usr/share/sounds/sf2/FluidR3_GM.sf2"
RATE = 44100
NOTE_SECONDS = 1.0
TOLERANCE = 1.5
PURE_FIFTH = 1200 * math.log2(3 / 2)
PYTHAGOREAN_COMMA = 1200 * math.log2(3 ** 12 / 2 ** 19)
KEY = 3  # E flat
UPPER_KEYS = list(range(66, 78))
LOWER_KEYS = [k - 15 for k in UPPER_KEYS]  # a tenth below, on its own channel


def werckmeister_deviation(pitch_class):
    """Werckmeister III from C, C-G, G-D, D-A and B-F# a quarter comma narrow, laid in the key:
    the temperament's C falls on the key, and A sounds at 0."""
    pitch = {0: 0.0}
    note = 0
    for _ in range(11):
        fifth = PURE_FIFTH - (PYTHAGOREAN_COMMA / 4 if note in (0, 7, 2, 11) else 0.0)
        pitch[(note + 7) % 12] = (pitch[note] + fifth) % 1200
        note = (note + 7) % 12
    deviation = {pc: pitch[pc] - 100 * pc for pc in range(12)}
    laid = {pc: deviation[(pc - KEY) % 12] for pc in range(12)}
    return laid[pitch_class] - laid[9]


def write_piece(path):
    file = mido.MidiFile(ticks_per_beat=480)
    ticks = 960  # a second at the default tempo of 120 a minute
    for channel, keys in ((0, UPPER_KEYS), (1, LOWER_KEYS)):
        track = mido.MidiTrack()
        track.append(mido.Message("program_change", channel=channel, program=19, time=0))
        for i, key in enumerate(keys):
            track.append(mido.Message("note_on", channel=channel, note=key, velocity=90, time=0 if i == 0 else 0))
            track.append(mido.Message("note_off", channel=channel, note=key, velocity=0, time=ticks))
        file.tracks.append(track)
    file.save(path)


def samples(path):
    with wave.open(path) as w:
        data = np.frombuffer(w.readframes(w.getnframes()), dtype=np.int16).astype(float)
        return data.reshape(-1, w.getnchannels()).mean(axis=1), w.getframerate()


def peak(signal, rate, start, hz):
    """The frequency of the strongest peak within 60 cents of hz, in the note's steady middle."""
    segment = signal[int((start + 0.2) * rate):int((start + NOTE_SECONDS - 0.1) * rate)]
    size = 1 << 22
    spectrum = np.abs(np.fft.rfft(segment * np.hanning(len(segment)), size))
    frequencies = np.fft.rfftfreq(size, 1 / rate)
    band = (frequencies > hz * 2 ** (-60 / 1200)) & (frequencies < hz * 2 ** (60 / 1200))
    i = int(np.argmax(np.where(band, spectrum, 0)))
    a, b, c = np.log(spectrum[i - 1:i + 2])
    return (i + 0.5 * (a - c) / (a - 2 * b + c)) * rate / size


# Chorus and reverb off: chorus sways the pitch it is measured by.
def render(player, midi, wav):
    if player == "fluidsynth":
        command = ["fluidsynth", "-ni", "-C0", "-R0", "-g", "0.5", "-r", str(RATE), "-F", wav, SOUND_FONT, midi]
    else:
        command = ["timidity", "-Ow", "-EFchorus=0", "-EFreverb=0", "-s", str(RATE), "-o", wav, midi]
    subprocess.run(command, check=True, capture_output=True)


def measure(scratch, player, form, piece):
    retuned = os.path.join(scratch, f"piece_{form}.mid")
    subprocess.run([COMPANION, "--temperament", "W", "--key", "Eb", "--retune", form, "-o", retuned, piece],
                   check=True, capture_output=True)
    plain_wav, retuned_wav = (os.path.join(scratch, f"{name}_{player}.wav") for name in ("plain", "retuned"))
    render(player, piece, plain_wav)
    render(player, retuned, retuned_wav)
    plain, rate = samples(plain_wav)
    tuned, _ = samples(retuned_wav)
    worst = 0.0
    faults = 0
    for i in range(len(UPPER_KEYS)):
        for key in (UPPER_KEYS[i], LOWER_KEYS[i]):
            hz = 440 * 2 ** ((key - 69) / 12)
            shift = 1200 * math.log2(peak(tuned, rate, i * NOTE_SECONDS, hz) / peak(plain, rate, i * NOTE_SECONDS, hz))
            error = abs(shift - werckmeister_deviation(key % 12))
            worst = max(worst, error)
            if error > TOLERANCE:
                faults += 1
                print(f"FAIL: {player}, --retune {form}: key {key} moved {shift:.2f} cents, "
                      f"not {werckmeister_deviation(key % 12):.2f}")
    print(f"{player}, --retune {form}: {2 * len(UPPER_KEYS)} notes, each within {worst:.2f} cents of its deviation")
    return faults


def main():
    if not shutil.which("fluidsynth") or not shutil.which("timidity") or not os.path.exists(SOUND_FONT):
        print("fluidsynth, timidity or the General MIDI sound font is not installed")
        return 77
    with tempfile.TemporaryDirectory() as scratch:
        piece = os.path.join(scratch, "piece.mid")
        write_piece(piece)
        faults = measure(scratch, "fluidsynth", "bends", piece) + measure(scratch, "timidity", "mts", piece)
    print(f"retuned MIDI files rendered: {faults} faults")
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
