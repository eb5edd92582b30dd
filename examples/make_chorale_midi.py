#!/usr/bin/env python3
"""Writes examples/chorale.mid, a Standard MIDI File of the notes of examples/chorale.txt.

usage: make_chorale_midi.py          write examples/chorale.mid
       make_chorale_midi.py --check  exit 1 when the committed file differs from what it would write

Format 1: a first track with the title and the tempo, then one track per voice (soprano, alto,
tenor, bass on channels 1 to 4), each voice the notes of one rank within the chords of the note
list, highest first. At 480 ticks per quarter note and 60 quarter notes a minute a tick is
1000/480 ms, so every onset and duration of the note list comes back exactly.
"""
import os
import struct
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
TICKS_PER_QUARTER = 480
MICROSECONDS_PER_QUARTER = 1000000
VOICES = ["Soprano", "Alto", "Tenor", "Bass"]
CHURCH_ORGAN = 19  # General MIDI program, counted from 0
VELOCITY = 80


def read_notes(path):
    with open(path) as text:
        fields = text.read().split()
    return [(int(fields[i]), int(fields[i + 1]), int(fields[i + 2])) for i in range(0, len(fields), 3)]


def voices_of(notes):
    """The notes of each voice as (onset ms, key, duration ms); the bass is routed right by sign."""
    chords = {}
    for onset, value, duration in notes:
        chords.setdefault(onset, []).append((abs(value), duration))
    voices = [[] for _ in VOICES]
    for onset in sorted(chords):
        for rank, (key, duration) in enumerate(sorted(chords[onset], reverse=True)):
            voices[rank].append((onset, key, duration))
    return voices


def ticks(ms):
    exact = ms * TICKS_PER_QUARTER * 1000
    if exact % MICROSECONDS_PER_QUARTER:
        raise SystemExit(f"{ms} ms is no whole number of ticks")
    return exact // MICROSECONDS_PER_QUARTER


def variable_length(n):
    groups = [n & 0x7F]
    while n > 0x7F:
        n >>= 7
        groups.append(n & 0x7F | 0x80)
    return bytes(reversed(groups))


def track_chunk(events):
    """events: (tick, bytes) in order of tick."""
    body = b""
    now = 0
    for tick, data in events:
        body += variable_length(tick - now) + data
        now = tick
    return b"MTrk" + struct.pack(">I", len(body)) + body


def meta(kind, data):
    return b"\xff" + bytes([kind]) + variable_length(len(data)) + data


def conductor_track(end_tick):
    return track_chunk([
        (0, meta(0x03, b"Chorale")),
        (0, meta(0x58, bytes([4, 2, 24, 8]))),                 # 4/4
        (0, meta(0x51, MICROSECONDS_PER_QUARTER.to_bytes(3, "big"))),
        (end_tick, meta(0x2F, b"")),
    ])


def voice_track(name, channel, notes):
    events = [(0, meta(0x03, name.encode())), (0, bytes([0xC0 | channel, CHURCH_ORGAN]))]
    timed = []
    for onset, key, duration in notes:
        timed.append((ticks(onset + duration), 0, bytes([0x80 | channel, key, 0])))   # offs before ons
        timed.append((ticks(onset), 1, bytes([0x90 | channel, key, VELOCITY])))
    events += [(tick, data) for tick, _, data in sorted(timed)]
    return track_chunk(events + [(events[-1][0], meta(0x2F, b""))])


def chorale_midi(notes):
    voices = voices_of(notes)
    end_tick = max(ticks(onset + duration) for onset, _, duration in notes)
    header = b"MThd" + struct.pack(">IHHH", 6, 1, 1 + len(voices), TICKS_PER_QUARTER)
    tracks = [conductor_track(end_tick)] + [voice_track(VOICES[i], i, voice) for i, voice in enumerate(voices)]
    return header + b"".join(tracks)


def main():
    data = chorale_midi(read_notes(os.path.join(HERE, "chorale.txt")))
    target = os.path.join(HERE, "chorale.mid")
    if "--check" in sys.argv[1:]:
        with open(target, "rb") as committed:
            if committed.read() != data:
                print("examples/chorale.mid differs from what make_chorale_midi.py writes")
                return 1
        print(f"examples/chorale.mid agrees with examples/chorale.txt ({len(data)} bytes)")
        return 0
    with open(target, "wb") as out:
        out.write(data)
    return 0


if __name__ == "__main__":
    sys.exit(main())
