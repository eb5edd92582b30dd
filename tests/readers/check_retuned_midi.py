#!/usr/bin/env python3
"""The companion's retuned MIDI files read back by mido, which shares nothing with the companion.

usage: check_retuned_midi.py COMPANION SOURCE_DIR

By bends, every note of examples/chorale.mid in W and in M sounds its key plus its channel's bend,
by that channel's own RPN 0 range, at its pitch in the temperament, built here from its fifths;
no channel's bend moves while a note sounds on it; drums, programs and controllers follow as they
should; 16 notes at once on 15 channels are a warning naming the moment, and none is lost.
Exit 77 when mido is missing."""
import math
import os
import subprocess
import sys
import tempfile

try:
    import mido
except ImportError:
    print("mido is not installed")
    sys.exit(77)

COMPANION, SOURCE = sys.argv[1], sys.argv[2]
PURE_FIFTH = 1200 * math.log2(3 / 2)
PYTHAGOREAN_COMMA = 1200 * math.log2(3 ** 12 / 2 ** 19)
SYNTONIC_COMMA = 1200 * math.log2(81 / 80)
failures = []


def fail(text):
    failures.append(text)
    print("FAIL:", text)


def deviations_by_fifths(start, narrowed, comma):
    """Cents from equal temperament of each pitch class, by a chain of fifths from start upward,
    those whose lower note is in narrowed made narrower by the comma (pitch classes 0 = C)."""
    pitch = {start: 0.0}
    note = start
    for _ in range(11):
        fifth = PURE_FIFTH - (comma(note) if note in narrowed else 0.0)
        upper = (note + 7) % 12
        pitch[upper] = (pitch[note] + fifth) % 1200
        note = upper
    return {pc: pitch[pc] - 100 * ((pc - start) % 12) for pc in range(12)}


# Werckmeister III: C-G, G-D, D-A and B-F# a quarter Pythagorean comma narrow, from C up to F.
WERCKMEISTER = deviations_by_fifths(0, {0, 7, 2, 11}, lambda _: PYTHAGOREAN_COMMA / 4)
# Pietro Aaron's meantone: every fifth a quarter syntonic comma narrow, Eb up to G#.
MEANTONE = deviations_by_fifths(3, set(range(12)), lambda _: SYNTONIC_COMMA / 4)


def pitch_in(deviations, key):
    """The synthesiser lays A at 0 in key C: A4 stays at 440 Hz."""
    return 100 * key + deviations[key % 12] - deviations[9]


def companion(*words, check=True):
    done = subprocess.run([COMPANION, *words], capture_output=True, text=True)
    if check and done.returncode != 0:
        raise SystemExit(f"{' '.join(words)}: exit {done.returncode}: {done.stderr}")
    return done


def sounding_notes(path):
    """Every note with the bend and bend range its channel has when it starts, and whether the
    channel's bend moved while it sounded."""
    merged = mido.merge_tracks(mido.MidiFile(path).tracks)
    bend = [0] * 16
    semitones = [2] * 16
    cents = [0] * 16
    selected = [(127, 127)] * 16
    sounding = {}  # (channel, key) -> note
    notes = []
    for message in merged:
        if message.type == "control_change":
            c = message.channel
            if message.control in (101, 100):
                coarse, fine = selected[c]
                selected[c] = (message.value, fine) if message.control == 101 else (coarse, message.value)
            elif message.control == 6 and selected[c] == (0, 0):
                semitones[c] = message.value
            elif message.control == 38 and selected[c] == (0, 0):
                cents[c] = message.value
        elif message.type == "pitchwheel":
            bend[message.channel] = message.pitch
            for (channel, _), note in sounding.items():
                if channel == message.channel:
                    note["moved"] = True
        elif message.type == "note_on" and message.velocity > 0:
            note = {"channel": message.channel, "key": message.note, "bend": bend[message.channel],
                    "range": semitones[message.channel] * 100 + cents[message.channel], "moved": False}
            sounding[(message.channel, message.note)] = note
            notes.append(note)
        elif message.type in ("note_on", "note_off"):
            sounding.pop((message.channel, message.note), None)
    return notes


def check_chorale(scratch, code, deviations):
    source = os.path.join(SOURCE, "examples", "chorale.mid")
    out = os.path.join(scratch, f"chorale_{code}.mid")
    companion("--temperament", code, "--retune", "bends", "-o", out, source)
    originals = [m for m in mido.merge_tracks(mido.MidiFile(source).tracks) if m.type == "note_on" and m.velocity > 0]
    notes = sounding_notes(out)
    if sorted(n.note for n in originals) != sorted(n["key"] for n in notes):
        fail(f"{code}: the retuned file's keys differ from the file's")
    worst = 0.0
    for note in notes:
        sounded = 100 * note["key"] + note["bend"] / 8192 * note["range"]
        worst = max(worst, abs(sounded - pitch_in(deviations, note["key"])))
        if note["moved"]:
            fail(f"{code}: the bend of channel {note['channel'] + 1} moved under key {note['key']}")
        if note["channel"] == 9:
            fail(f"{code}: a note was moved to the drums' channel")
    if worst > 0.03:
        fail(f"{code}: a note sounds {worst:.4f} cents from its pitch")
    print(f"chorale in {code}: {len(notes)} notes, each within {worst:.4f} cents of its pitch")


def write_file(path, tracks):
    file = mido.MidiFile(ticks_per_beat=480)
    for events in tracks:
        track = mido.MidiTrack()
        now = 0
        for tick, message in sorted(events, key=lambda e: e[0]):
            track.append(message.copy(time=tick - now))
            now = tick
        file.tracks.append(track)
    file.save(path)


def check_programs_and_drums(scratch):
    """A voice's program and volume reach every channel its notes move to; the drums stay."""
    source = os.path.join(scratch, "band.mid")
    voice = [(0, mido.Message("program_change", channel=0, program=19)),
             (0, mido.Message("control_change", channel=0, control=7, value=90))]
    for i, key in enumerate([60, 62, 64, 65, 67, 69, 71, 72]):
        voice += [(i * 240, mido.Message("note_on", channel=0, note=key, velocity=70)),
                  (i * 240 + 480, mido.Message("note_off", channel=0, note=key, velocity=0))]
    drums = [(i * 480, mido.Message("note_on", channel=9, note=36, velocity=100)) for i in range(4)]
    drums += [(i * 480 + 100, mido.Message("note_off", channel=9, note=36, velocity=0)) for i in range(4)]
    write_file(source, [voice, drums])
    out = os.path.join(scratch, "band_W.mid")
    companion("--temperament", "W", "--retune", "bends", "-o", out, source)
    program = [0] * 16
    volume = [100] * 16
    seen = []
    drum_events = []
    for message in mido.merge_tracks(mido.MidiFile(out).tracks):
        if getattr(message, "channel", None) == 9:
            drum_events.append(message.bytes())
        elif message.type == "program_change":
            program[message.channel] = message.program
        elif message.type == "control_change" and message.control == 7:
            volume[message.channel] = message.value
        elif message.type == "note_on" and message.velocity > 0:
            seen.append((program[message.channel], volume[message.channel], message.velocity))
    original_drums = [m.bytes() for m in mido.merge_tracks(mido.MidiFile(source).tracks) if getattr(m, "channel", None) == 9]
    if drum_events != original_drums:
        fail("the drums on channel 10 changed")
    if seen != [(19, 90, 70)] * 8:
        fail(f"the notes' program, volume and velocity did not follow them: {seen}")
    print(f"programs and volume followed {len(seen)} notes; {len(drum_events)} drum events as they were")


def check_crowded(scratch):
    """Sixteen notes at once, two voices of eight pitch classes: sixteen bends for 15 channels."""
    source = os.path.join(scratch, "crowd.mid")
    events = []
    for channel, keys in ((0, [60, 61, 62, 63, 64, 65, 66, 67]), (1, [72, 73, 74, 75, 76, 77, 78, 79])):
        events += [(480, mido.Message("note_on", channel=channel, note=k, velocity=64)) for k in keys]
        events += [(960, mido.Message("note_off", channel=channel, note=k, velocity=0)) for k in keys]
    write_file(source, [events])
    out = os.path.join(scratch, "crowd_M.mid")
    done = companion("--temperament", "M", "--retune", "bends", "-o", out, source)
    if "at 0:00.500 " not in done.stderr:
        fail(f"no warning names the moment 0:00.500: {done.stderr}")
    notes = sounding_notes(out)
    if sorted(n["key"] for n in notes) != sorted(k for _, m in events if m.type == "note_on" for k in [m.note]):
        fail(f"notes were lost: {len(notes)} of 16 sound")
    channels = {n["channel"] for n in notes}
    if len(channels) != 15 or 9 in channels:
        fail(f"the notes took channels {sorted(channels)}, not the 15 besides channel 10")
    print(f"16 notes on {len(channels)} channels, the moment warned of: {done.stderr.splitlines()[0]}")


def main():
    with tempfile.TemporaryDirectory() as scratch:
        check_chorale(scratch, "W", WERCKMEISTER)
        check_chorale(scratch, "M", MEANTONE)
        check_programs_and_drums(scratch)
        check_crowded(scratch)
    print(f"retuned MIDI files read back: {len(failures)} faults")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
