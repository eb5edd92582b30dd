// Note-ons paired with their note-offs, the sustain pedal held or ignored, notes handed on as
// they end.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "midi/midi_file.h"
#include "midi/timeline.h"

struct PairedNote {
    std::uint64_t startUs;
    std::uint64_t endUs;
    std::uint16_t track;
    std::uint8_t channel;
    std::uint8_t key;
    std::uint32_t sequence = 0;  // notes numbered in the order they started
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
};

// One open note per channel and key; notes are handed on as they end.
struct NotePairing {
    TimelineWalk timeline;
    bool holdWithPedal = false;
    std::array<std::array<OpenNote, 128>, MidiChannels> slots{};
    std::array<bool, MidiChannels> pedalDown{};
    // By channel and key: the note-offs still to come of notes that were doubled, which end nothing.
    std::array<std::array<std::uint32_t, 128>, MidiChannels> doubledNoteOffs{};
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
