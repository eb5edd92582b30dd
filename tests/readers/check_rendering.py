#!/usr/bin/env python3
"""Reads rendered WAV files with tools that share no code with the program.

usage: check_rendering.py BINARY EXAMPLES_DIR wave|soxi|sndfile|pitch|octave|just
Exit status 77 means the tool that a check needs is not installed.
"""
import os
import re
import shutil
import subprocess
import sys
import tempfile
import wave

SKIP = 77


def render(binary, workdir, words, notes_name):
    result = subprocess.run([binary, *words, notes_name], cwd=workdir, capture_output=True, check=True)
    output = result.stdout.decode("utf-8")
    written = re.search(r"WAV file written successfully:\n\n    (.*)\n", output)
    if not written:
        raise SystemExit(f"no success report in:\n{output}")
    return os.path.join(workdir, written.group(1)), output


def end_time_ms(output):
    return int(re.search(r" Duration +(\d+) ms", output).group(1))


def check_wave(binary, workdir, pieces):
    for notes, channels in pieces:
        path, output = render(binary, workdir, [], notes)
        with wave.open(path, "rb") as wav:
            frames = wav.readframes(wav.getnframes())
            expected = (channels, 2, 4000, end_time_ms(output) * 4)
            got = (wav.getnchannels(), wav.getsampwidth(), wav.getframerate(), wav.getnframes())
            if got != expected:
                raise SystemExit(f"{notes}: wave reads {got}, expected {expected}")
            if len(frames) != wav.getnframes() * channels * 2:
                raise SystemExit(f"{notes}: {len(frames)} data bytes for {wav.getnframes()} frames")
    print(f"wave: {len(pieces)} files read")


def check_soxi(binary, workdir, pieces):
    if not shutil.which("soxi") or not shutil.which("sox"):
        print("soxi is not installed: skipped")
        return SKIP
    for notes, channels in pieces:
        path, output = render(binary, workdir, [], notes)
        info = {flag: subprocess.run(["soxi", flag, path], capture_output=True, text=True, check=True).stdout.strip()
                for flag in ("-c", "-r", "-s", "-b", "-e")}
        expected = {"-c": str(channels), "-r": "4000", "-s": str(end_time_ms(output) * 4), "-b": "16",
                    "-e": "Signed Integer PCM"}
        if info != expected:
            raise SystemExit(f"{notes}: soxi reads {info}, expected {expected}")
        stat = subprocess.run(["sox", path, "-n", "stat"], capture_output=True, text=True, check=True)
        if "WARN" in stat.stderr:
            raise SystemExit(f"{notes}: sox warns:\n{stat.stderr}")
    print(f"soxi: {len(pieces)} files read")
    return 0


def check_sndfile(binary, workdir, pieces):
    if not shutil.which("sndfile-info"):
        print("sndfile-info is not installed: skipped")
        return SKIP
    for notes, channels in pieces:
        path, output = render(binary, workdir, [], notes)
        info = subprocess.run(["sndfile-info", path], capture_output=True, text=True, check=True).stdout
        if "should be" in info:
            raise SystemExit(f"{notes}: libsndfile complains:\n{info}")
        frames = int(re.search(r"Frames\s*:\s*(\d+)", info).group(1))
        got_channels = int(re.search(r"Channels\s*:\s*(\d+)", info).group(1))
        if (frames, got_channels) != (end_time_ms(output) * 4, channels):
            raise SystemExit(f"{notes}: libsndfile reads {frames} frames, {got_channels} channels")
    print(f"sndfile-info: {len(pieces)} files read")
    return 0


def measured_peak_hz(samples, rate=4000):
    import numpy as np

    padded = 1 << 21
    window = np.hanning(len(samples))
    spectrum = np.abs(np.fft.rfft(samples * window, padded))
    k = int(np.argmax(spectrum[1:])) + 1
    a, b, c = np.log(spectrum[k - 1:k + 2] + 1e-12)
    offset = 0.5 * (a - c) / (a - 2 * b + c)
    return (k + offset) * rate / padded


def check_pitch(binary, workdir):
    try:
        import numpy as np
    except ImportError:
        print("numpy is not installed: skipped")
        return SKIP
    with open(os.path.join(workdir, "tone.txt"), "w") as notes:
        notes.write("0 64 2000\n")
    with open(os.path.join(workdir, "a4.txt"), "w") as notes:
        notes.write("0 69 2000\n")
    checked = 0
    for words in ([], ["J"], ["W"], ["M1", "D"], ["415", "P"], ["442", "3.5"]):
        for notes in ("tone.txt", "a4.txt"):
            path, output = render(binary, workdir, words, notes)
            printed_hz = float(re.search(r"([0-9.]+) Hz  \(", output).group(1))
            with wave.open(path, "rb") as wav:
                samples = np.frombuffer(wav.readframes(wav.getnframes()), dtype="<i2").astype(float)
            measured = measured_peak_hz(samples)
            if abs(measured - printed_hz) > 0.01:
                raise SystemExit(f"{words} {notes}: printed {printed_hz} Hz, measured {measured:.4f} Hz")
            checked += 1
    print(f"pitch: {checked} renderings measured within 0.01 Hz of their printed frequency")
    return 0


def check_octave(binary, workdir, examples):
    """Every note of the chromatic octave, found by an FFT within 0.5 Hz of its printed frequency."""
    try:
        import numpy as np
    except ImportError:
        print("numpy is not installed: skipped")
        return SKIP
    checked = 0
    for words in (["440"], ["J"], ["W3"], ["415", "M"], ["415", "W"], ["415"]):
        path, output = render(binary, workdir, words, "chromatic.txt")
        lines = re.findall(r"^ +(\d+) +(\d+) ms .* ([0-9.]+) Hz  \(", output, re.MULTILINE)
        with wave.open(path, "rb") as wav:
            samples = np.frombuffer(wav.readframes(wav.getnframes()), dtype="<i2").astype(float)
        for onset, duration, printed in lines:
            first, count = int(onset) * 4, int(duration) * 4
            measured = measured_peak_hz(samples[first:first + count])
            if abs(measured - float(printed)) > 0.5:
                raise SystemExit(f"{words} note at {onset} ms: printed {printed} Hz, measured {measured:.3f} Hz")
            checked += 1
    print(f"octave: {checked} notes within 0.5 Hz of their printed frequency")
    return 0


JUST_RATIOS = [1, 9 / 8, 5 / 4, 4 / 3, 3 / 2, 5 / 3, 15 / 8, 2]


def check_just(binary, workdir):
    """Just intonation in C and in D: every note of the major scale at its ratio to the key's note."""
    try:
        import numpy as np
    except ImportError:
        print("numpy is not installed: skipped")
        return SKIP
    # The key's note lies a just major sixth (C) or a just fifth (D) below A4.
    scales = [([], "C", 60, 440 * 3 / 5), (["D"], "D", 62, 440 * 2 / 3)]
    checked = 0
    for words, key, tonic, tonic_hz in scales:
        notes = [tonic + step for step in (0, 2, 4, 5, 7, 9, 11, 12)]
        name = f"scale_{key}.txt"
        with open(os.path.join(workdir, name), "w") as out:
            out.writelines(f"{i * 1000} {note} 1000\n" for i, note in enumerate(notes))
        path, _ = render(binary, workdir, ["J", *words], name)
        with wave.open(path, "rb") as wav:
            samples = np.frombuffer(wav.readframes(wav.getnframes()), dtype="<i2").astype(float)
        for i, ratio in enumerate(JUST_RATIOS):
            expected = tonic_hz * ratio
            measured = measured_peak_hz(samples[i * 4000:(i + 1) * 4000])
            if abs(measured - expected) > 0.02:
                raise SystemExit(f"J {key}: note {notes[i]} measured {measured:.4f} Hz, "
                                 f"the just scale has {expected:.4f}")
            checked += 1
    print(f"just: {checked} notes of the just scales on C and D within 0.02 Hz of their ratios")
    return 0


def main():
    binary, examples, mode = os.path.abspath(sys.argv[1]), sys.argv[2], sys.argv[3]
    with tempfile.TemporaryDirectory() as workdir:
        pieces = []
        for name in sorted(os.listdir(examples)):
            if name.endswith(".txt"):
                shutil.copy(os.path.join(examples, name), workdir)
                with open(os.path.join(examples, name)) as text:
                    stereo = re.search(r"(^|\s)-\d", text.read()) is not None
                pieces.append((name, 2 if stereo else 1))
        with open(os.path.join(workdir, "mono.txt"), "w") as notes:
            notes.write("0 60 500\n500 6900 250\n")
        pieces.append(("mono.txt", 1))
        if mode == "wave":
            check_wave(binary, workdir, pieces)
            return 0
        if mode == "soxi":
            return check_soxi(binary, workdir, pieces)
        if mode == "sndfile":
            return check_sndfile(binary, workdir, pieces)
        if mode == "octave":
            return check_octave(binary, workdir, examples)
        if mode == "just":
            return check_just(binary, workdir)
        return check_pitch(binary, workdir)


if __name__ == "__main__":
    sys.exit(main())
