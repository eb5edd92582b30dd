#!/usr/bin/env python3
"""Measures the tones with partials in rendered WAV files, by FFT, sharing no code with the program.

usage: check_tones.py BINARY beats|levels|decay|pluck|legato|voicing|nyquist [CHORALE]
  beats    C4 with E4 and C4 with G4 as organ tones at 48000 Hz in one channel: the envelope of
           the band where the 5th partial of C meets the 4th of E beats at 10.38 Hz in equal
           temperament and below 0.1 Hz in just intonation; C-G beats at 0.89 Hz
  levels   the partials of long organ notes at the table's levels, within 0.5 dB
  decay    harpsichord notes at C2, C4 and C6: partial h at |sin(h pi / 7)| / h, dying away with a
           time constant of 1.2 s * sqrt(261.63 Hz / its frequency)
  pluck    a harpsichord note at C2 and at C6 reaches 90 % of its peak within 2 ms
  legato   the organ chorale CHORALE: at every chord change, the RMS over 10 ms windows dips by
           less than 3 dB below the chords on either side, in both channels
  voicing  C2, C4 and C5 one after another as sine and organ tones: their A-weighted levels fall by
           more than 10 dB from C5 down to C2 as they are, and lie within 0.5 dB of each other
           with --voicing=equal-loudness
  nyquist  nothing but the floor outside the partials below half the rate: none folded back
Exit status 77 means numpy is not installed.
"""
import math
import os
import subprocess
import sys
import tempfile
import wave

SKIP = 77
SEED = 2112
ORGAN = [1.0, 0.6, 0.4, 0.25, 0.2, 0.12, 0.08, 0.05]
PLUCKED = [abs(math.sin(h * math.pi / 7)) / h for h in range(1, 17)]  # sizes of the bridge forces
MIDDLE_C = 440.0 * 2 ** (-9 / 12)


def hz_of(note, a4=440.0):
    return a4 * 2 ** ((note - 69) / 12)


def render(binary, workdir, name, notes, words):
    """Writes the note list, renders it and returns (rate, samples of the left channel as floats)."""
    import numpy as np

    text = os.path.join(workdir, name + ".txt")
    out = os.path.join(workdir, name + ".wav")
    with open(text, "w") as listing:
        listing.writelines(f"{onset} {note} {duration}\n" for onset, note, duration in notes)
    subprocess.run([binary, "-q", f"--seed={SEED}", "-o", out, *words, text], check=True)
    with wave.open(out, "rb") as wav:
        rate, channels = wav.getframerate(), wav.getnchannels()
        frames = np.frombuffer(wav.readframes(wav.getnframes()), dtype="<i2").astype(float)
    return rate, frames[::channels]


def band_envelope(samples, rate, low, high):
    """The magnitude of the analytic signal of the band low..high Hz, weighted by a raised cosine
    across the band, whose short response leaves no ringing a second after the notes' edges."""
    import numpy as np

    spectrum = np.fft.fft(samples)
    freqs = np.fft.fftfreq(len(samples), 1 / rate)
    centre, width = (low + high) / 2, high - low
    weight = np.where(np.abs(freqs - centre) < width / 2, np.cos(np.pi * (freqs - centre) / width) ** 2, 0)
    return np.abs(np.fft.ifft(2 * spectrum * weight))


def strongest_frequency(signal, rate, low, high):
    """The frequency of the largest peak of the signal's spectrum between low and high Hz."""
    import numpy as np

    padded = 1 << max(22, int(np.ceil(np.log2(len(signal)))) + 3)
    spectrum = np.abs(np.fft.rfft((signal - signal.mean()) * np.hanning(len(signal)), padded))
    freqs = np.fft.rfftfreq(padded, 1 / rate)
    inside = np.nonzero((freqs >= low) & (freqs <= high))[0]
    k = inside[np.argmax(spectrum[inside])]
    if 0 < k < len(spectrum) - 1:
        a, b, c = np.log(spectrum[k - 1:k + 2] + 1e-12)
        k = k + 0.5 * (a - c) / (a - 2 * b + c)
    return k * rate / padded


def beat_hz(binary, workdir, name, lower, upper, words, band):
    """The beat of the band's envelope for two organ notes held together for 40 s."""
    import numpy as np

    rate, samples = render(binary, workdir, name, [(0, lower, 40000), (0, upper, 40000)],
                           ["--rate=48000", "--tone=organ", *words])
    envelope = band_envelope(samples, rate, *band)[rate:-rate]  # the ramps and the band's edges left out
    decimated = envelope[::48]
    depth = (decimated.max() - decimated.min()) / decimated.mean()
    return strongest_frequency(decimated, rate / 48, 0.0, 50.0), depth


def check_beats(binary, workdir):
    cases = [
        ("C4-E4, equal temperament", 60, 64, [], (1290, 1340), 10.38, 0.1),
        ("C4-E4, just intonation", 60, 64, ["J"], (1290, 1340), 0.0, 0.1),
        ("C4-G4, equal temperament", 60, 67, [], (760, 810), 0.89, 0.05),
    ]
    for title, lower, upper, words, band, expected, allowed in cases:
        measured, depth = beat_hz(binary, workdir, f"beat_{lower}_{upper}_{''.join(words)}", lower, upper, words, band)
        print(f"beats: {title}, band {band[0]}-{band[1]} Hz: {measured:.3f} Hz "
              f"(expected {expected} +- {allowed}), envelope varies by {100 * depth:.2f} %")
        if abs(measured - expected) > allowed:
            raise SystemExit(f"{title}: the band beats at {measured:.3f} Hz, expected {expected} +- {allowed}")
    return 0


def partial_amplitude(samples, rate, hz):
    """The amplitude of the sinusoid nearest hz, from a Hann-windowed FFT padded eightfold."""
    import numpy as np

    window = np.hanning(len(samples))
    padded = 8 << int(np.ceil(np.log2(len(samples))))
    spectrum = np.abs(np.fft.rfft(samples * window, padded))
    freqs = np.fft.rfftfreq(padded, 1 / rate)
    near = np.nonzero(np.abs(freqs - hz) <= max(2.0, hz * 0.002))[0]
    return 2 * spectrum[near].max() / window.sum()


def check_levels(binary, workdir):
    """Each partial of a 10 s organ note against the table, normalised to add up to 1, in dB."""
    import numpy as np

    worst = 0.0
    cases = [(48000, 45), (48000, 57), (44100, 60), (4000, 72)]  # A2, A3, C4; C5 has three partials at 4000
    for rate, note in cases:
        f0 = hz_of(note)
        rate, samples = render(binary, workdir, f"level_{rate}_{note}", [(0, note, 10000)],
                               [f"--rate={rate}", "--tone=organ"])
        steady = samples[rate:-rate]
        sounding = [h for h in range(1, 9) if h * f0 < rate / 2]
        for h in sounding:
            measured = partial_amplitude(steady, rate, h * f0)
            expected = 10000 * ORGAN[h - 1] / sum(ORGAN)
            off = 20 * np.log10(measured / expected)
            worst = max(worst, abs(off))
            if abs(off) > 0.5:
                raise SystemExit(f"organ note {note} at {rate} Hz: partial {h} at {measured:.1f}, "
                                 f"the table gives {expected:.1f} ({off:+.2f} dB)")
        print(f"levels: note {note} at {rate} Hz, partials {sounding[0]}-{sounding[-1]} within {worst:.3f} dB so far")
    print(f"levels: every partial within {worst:.3f} dB of the table")
    return 0


def decay_time(hz):
    """The documented time constant of a harpsichord partial at hz."""
    return 1.2 * math.sqrt(MIDDLE_C / hz)


def check_decay(binary, workdir):
    """8 s harpsichord notes at C2, C4 and C6: each partial's amplitude in windows of 0.2 s, while it
    stands well above the floor, falls as exp(-t / tau), from its plucked level at the note's start."""
    import numpy as np

    width_s, length_s = 0.2, 8.0
    cases = [(36, [1, 2, 3, 4, 5, 6, 8, 9, 10]), (60, [1, 2, 3, 4, 5, 6]), (84, [1, 2, 3])]
    worst_tau, worst_db = 0.0, 0.0
    for note, partials in cases:
        f0 = hz_of(note)
        rate, samples = render(binary, workdir, f"decay_{note}", [(0, note, int(length_s * 1000))],
                               ["--rate=48000", "--tone=harpsichord"])
        width = int(width_s * rate)
        window = np.hanning(width)
        for h in partials:
            expected_tau = decay_time(h * f0)
            # over 2.5 time constants, each window ending before the damper falls
            last = min(0.1 + 2.5 * expected_tau, length_s - width_s)
            starts = np.arange(0.1, last, min(0.1, expected_tau / 4))
            amplitudes = [partial_amplitude(samples[int(t * rate):int(t * rate) + width], rate, h * f0) for t in starts]
            slope, intercept = np.polyfit(starts + width_s / 2, np.log(amplitudes), 1)
            tau = -1 / slope
            # A window over a decaying partial reads its amplitude at the centre times this.
            offsets = (np.arange(width) - (width - 1) / 2) / rate
            bias = np.sum(window * np.exp(-offsets / tau)) / np.sum(window)
            at_start = np.exp(intercept) / bias
            expected = 10000 * PLUCKED[h - 1] / sum(PLUCKED)
            off_db = 20 * np.log10(at_start / expected)
            worst_tau = max(worst_tau, abs(tau / expected_tau - 1))
            worst_db = max(worst_db, abs(off_db))
            if h == 1:
                print(f"decay: harpsichord note {note} ({f0:.2f} Hz), partial 1: tau {tau:.4f} s, "
                      f"documented {expected_tau:.4f} s")
            if abs(tau / expected_tau - 1) > 0.02 or abs(off_db) > 0.5:
                raise SystemExit(f"harpsichord note {note}, partial {h}: tau {tau:.4f} s against {expected_tau:.4f}, "
                                 f"level {at_start:.1f} against {expected:.1f} ({off_db:+.2f} dB)")
    print(f"decay: partials of C2, C4 and C6, time constants within {100 * worst_tau:.2f} % of "
          f"1.2 s * sqrt(261.63 Hz / f), levels at the start within {worst_db:.3f} dB of |sin(h pi / 7)| / h")
    return 0


def check_pluck(binary, workdir):
    """The peak of |x| reached within 2 ms of the note's start, against the note's peak."""
    import numpy as np

    for note in (36, 84):
        rate, samples = render(binary, workdir, f"pluck_{note}", [(0, note, 2000)], ["--rate=48000", "--tone=harpsichord"])
        reached = np.maximum.accumulate(np.abs(samples))
        peak = reached[-1]
        at_90 = np.argmax(reached >= 0.9 * peak) / rate * 1000
        within_2ms = reached[int(0.002 * rate) - 1] / peak
        print(f"pluck: harpsichord note {note}: 90 % of its peak {peak:.0f} after {at_90:.3f} ms, "
              f"{100 * within_2ms:.1f} % within 2 ms")
        if within_2ms < 0.9:
            raise SystemExit(f"harpsichord note {note} reaches only {100 * within_2ms:.1f} % of its peak within 2 ms")
    return 0


def note_list(path):
    with open(path) as text:
        return [tuple(float(x) for x in line.split()) for line in text if line.strip()]


def check_legato(binary, workdir, chorale):
    """The RMS of 10 ms windows starting every 0.25 ms across each chord change of the chorale (from
    15 ms before it to 10 ms after), at its lowest, against the lowest such window over the chords on
    either side (from 80 to 30 ms before the change and from 25 to 75 ms after it): a 10 ms window
    holds no whole number of a low note's periods, so the chords' own windows vary too."""
    import numpy as np

    notes = note_list(chorale)
    changes = sorted({onset for onset, _, _ in notes if onset > 0})
    rate = 48000
    out = os.path.join(workdir, "legato.wav")
    subprocess.run([binary, "-q", f"--seed={SEED}", f"--rate={rate}", "--tone=organ", "-o", out, chorale], check=True)
    with wave.open(out, "rb") as wav:
        channels = wav.getnchannels()
        frames = np.frombuffer(wav.readframes(wav.getnframes()), dtype="<i2").astype(float).reshape(-1, channels)
    width = int(0.010 * rate)

    def lowest(channel, first_ms, last_ms):
        starts = (np.arange(first_ms, last_ms, 0.25) * rate / 1000).round().astype(int)
        return min(np.sqrt(np.mean(frames[s:s + width, channel] ** 2)) for s in starts)

    worst = 0.0
    for channel in range(channels):
        for t in changes:
            around = min(lowest(channel, t - 80, t - 30), lowest(channel, t + 25, t + 75))
            dip = 20 * np.log10(around / lowest(channel, t - 15, t + 10))
            worst = max(worst, dip)
            if dip >= 3:
                raise SystemExit(f"channel {channel}, the change at {t:.0f} ms: the RMS dips by {dip:.2f} dB")
    print(f"legato: {len(changes)} chord changes in {channels} channels at {rate} Hz, the deepest dip "
          f"{worst:.2f} dB (limit 3)")
    return 0


def a_weighting(hz):
    """A-weighting from the pole frequencies IEC 61672-1 gives to four figures, 0 dB at 1 kHz."""
    import numpy as np

    def gain(f):
        f2 = np.asarray(f, float) ** 2
        return 12194.0 ** 2 * f2 ** 2 / ((f2 + 20.6 ** 2) * np.sqrt((f2 + 107.7 ** 2) * (f2 + 737.9 ** 2)) *
                                         (f2 + 12194.0 ** 2))
    return gain(hz) / gain(1000.0)


def check_voicing(binary, workdir):
    """Each note's A-weighted level: its spectrum over the steady second of its two, weighted and summed."""
    import numpy as np

    notes = [36, 60, 72]
    for tone in ("sine", "organ"):
        spreads = {}
        for voicing in ("flat", "equal-loudness"):
            rate, samples = render(binary, workdir, f"voicing_{tone}_{voicing}",
                                   [(2000 * i, note, 2000) for i, note in enumerate(notes)],
                                   ["--rate=48000", f"--tone={tone}", f"--voicing={voicing}"])
            levels = []
            for i in range(len(notes)):
                steady = samples[int((2 * i + 0.5) * rate):int((2 * i + 1.5) * rate)]
                spectrum = np.abs(np.fft.rfft(steady * np.hanning(len(steady))))
                freqs = np.fft.rfftfreq(len(steady), 1 / rate)
                levels.append(10 * np.log10(np.sum((spectrum * a_weighting(np.maximum(freqs, 1.0))) ** 2)))
            spreads[voicing] = levels
            print(f"voicing: {tone}, {voicing}: A-weighted levels of C2, C4, C5 "
                  + ", ".join(f"{level - levels[-1]:+.2f}" for level in levels) + " dB against C5")
        flat, equal = spreads["flat"], spreads["equal-loudness"]
        if flat[-1] - flat[0] < 10:
            raise SystemExit(f"{tone}: as they are, C2 lies only {flat[-1] - flat[0]:.2f} dB below C5")
        if max(equal) - min(equal) > 0.5:
            raise SystemExit(f"{tone}: with equal-loudness voicing the levels spread over {max(equal) - min(equal):.2f} dB")
    return 0


def check_nyquist(binary, workdir):
    """Outside the kept partials and the hum, the spectrum stays below the floor's 16 Hz hum."""
    import numpy as np

    cases = [(4000, "organ", 72), (48000, "organ", 108), (48000, "harpsichord", 96), (22050, "organ", 96)]
    for rate, tone, note in cases:
        f0 = hz_of(note)
        rate, samples = render(binary, workdir, f"nyquist_{rate}_{tone}", [(0, note, 10000)],
                               [f"--rate={rate}", f"--tone={tone}"])
        steady = samples[rate:-rate]
        window = np.hanning(len(steady))
        spectrum = 2 * np.abs(np.fft.rfft(steady * window)) / window.sum()
        freqs = np.fft.rfftfreq(len(steady), 1 / rate)
        kept = [h * f0 for h in range(1, 17) if h * f0 < rate / 2]
        folded = [abs(h * f0 - rate * round(h * f0 / rate)) for h in range(len(kept) + 1, 17)]
        hum = spectrum[np.abs(freqs - 16) <= 1].max()
        near_kept = np.zeros(len(freqs), bool)
        for hz in kept:
            near_kept |= np.abs(freqs - hz) <= 5
        outside = ~near_kept & (freqs > 20)
        loudest = spectrum[outside].max()
        at_folded = max(spectrum[np.abs(freqs - hz) <= 2].max() for hz in folded)
        print(f"nyquist: {tone} note {note} at {rate} Hz, {len(kept)} partials: outside them at most {loudest:.3f}, "
              f"where the next would fold back {at_folded:.3f}, the hum {hum:.3f}")
        if loudest >= hum or at_folded >= hum:
            raise SystemExit(f"{tone} note {note} at {rate} Hz: {loudest:.3f} outside the partials, "
                             f"{at_folded:.3f} where one would fold back, louder than the hum {hum:.3f}")
    return 0


def main():
    binary, mode = os.path.abspath(sys.argv[1]), sys.argv[2]
    try:
        import numpy  # noqa: F401
    except ImportError:
        print("numpy is not installed: skipped")
        return SKIP
    checks = {"beats": check_beats, "levels": check_levels, "decay": check_decay, "pluck": check_pluck,
              "voicing": check_voicing, "nyquist": check_nyquist}
    with tempfile.TemporaryDirectory() as workdir:
        if mode == "legato":
            return check_legato(binary, workdir, os.path.abspath(sys.argv[3]))
        return checks[mode](binary, workdir)


if __name__ == "__main__":
    sys.exit(main())
