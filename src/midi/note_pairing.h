// Note-ons paired with their note-offs, the sustain pedal held or ignored, notes handed on as
// they end.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "midi/file_tuning.h"
#include "midi/midi_file.h"
#include "midi/timeline.h"

struct PairedNote {
    std::uint64_t startUs;
    std::uint64_t endUs;
    std::uint16_t track;
    std::uint8_t channel;
    std::uint8_t key;
    std::uint32_t sequence = 0;  // notes numbered in the order they started
    std::uint8_t velocity = 127;
    bool bendMoved = false;      // the channel's bend changed while it sounded
    bool fileTuned = false;      // the file's tuning messages gave its key a pitch
    double bendCents = 0.0;      // the bend in force when it started
    double fileCents = 0.0;      // that pitch, from key 0, when fileTuned
    // Struck again at the same moment on its key and channel: it lasts no time, and the note of
    // doublerTrack that struck it sounds for both.
    bool doubled = false;
    std::uint16_t doublerTrack = 0;
};

struct Pairing {
    std::uint64_t orphanNoteOffs = 0;      // note-offs with no note of theirs sounding
    std::uint64_t stillSounding = 0;       // notes ended by the end of the file
    std::uint64_t pedalPresses = 0;        // sustain pedal pressed, counted while it is ignored
    std::uint16_t pedalChannels = 0;       // bit c: pedal pressed on channel c
};

struct OpenNote {
    bool open = false;
    bool keyHeld = false;  // false once released while the pedal holds it
    std::uint16_t track = 0;
    std::uint64_t startUs = 0;
    std::uint32_t sequence = 0;
    std::uint8_t velocity = 0;
    bool bendMoved = false;
    bool fileTuned = false;
    double bendCents = 0.0;
    double fileCents = 0.0;
};

using ByKey = std::array<OpenNote, 128>;
using CountByKey = std::array<std::uint32_t, 128>;

// One open note per channel and key; notes are handed on as they end. The tables by channel and
// key lie on the heap: on the stack they took some 90 KiB, more than a run under a narrow
// address-space limit can grow its stack by.
struct NotePairing {
    TimelineWalk timeline;
    bool holdWithPedal = false;
    std::vector<ByKey> slots = std::vector<ByKey>(MidiChannels);  // by channel, then key
    std::array<bool, MidiChannels> pedalDown{};
    FileTuning tuning;              // each channel's bend, and the keys' tuning, as the file has set them
    // By channel and key: the note-offs still to come of notes that were doubled, which end nothing.
    std::vector<CountByKey> doubledNoteOffs = std::vector<CountByKey>(MidiChannels);
    std::vector<PairedNote> ended;  // ended by the last event and not yet taken: at most one per slot
    std::size_t taken = 0;
    std::uint32_t started = 0;      // notes begun; a note-on takes 3 bytes, so 32 bits number them all
    bool finished = false;
    std::uint64_t endUs = 0;        // the file's end, once finished
    Pairing counts;
};

NotePairing startPairing(const MidiFile& file, bool holdWithPedal);
// The next note to end, or false when the file has no more.
bool nextPairedNote(NotePairing& pairing, PairedNote& note);
