// A Standard MIDI File retuned into a temperament: each note moved to a channel whose pitch bend
// sets its deviation, or the file as it is with the tuning messages of the MIDI Tuning Standard.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "midi/midi_file.h"
#include "midi/mts_messages.h"

// The channels notes are moved over: every one but the drums' channel 10.
inline constexpr int RetuningChannels = MidiChannels - 1;
// The bend range set on every channel a note is moved to (RPN 0), in cents either way.
inline constexpr double RetuningBendRangeCents = 200.0;

// A moment when more notes of different bends sound than there are channels.
struct CrowdedMoment {
    std::uint64_t timeUs = 0;
    std::uint32_t notes = 0;   // notes without a channel of their own at that moment
    double centsOff = 0.0;     // the most any of them sounds away from its pitch
};

struct BendRetuning {
    std::vector<std::uint8_t> bytes;  // the retuned file
    std::vector<CrowdedMoment> crowded;
    std::uint64_t retunedNotes = 0;
    std::uint64_t movedKeys = 0;      // sounded from a neighbouring key: the deviation lay past the bend range
    std::uint64_t outOfReach = 0;     // no key and bend within the range reach the pitch: the bend's end is taken
    std::uint64_t unmappedNotes = 0;  // keys without a pitch: sounded in equal temperament
    std::uint16_t channelsUsed = 0;   // bit c: notes were moved to channel c
};

BendRetuning retuneByBends(const MidiFile& file, const KeyPitches& pitches);

struct MtsRetuning {
    std::vector<std::uint8_t> bytes;
    bool scaleOctave = false;  // the 2-byte scale/octave form written beside the bulk dump
    int keysLeft = 0;          // keys the bulk dump leaves as they are: unmapped or out of its range
};

// The tuning messages after the first reset of the system at the file's start, or first in the
// first track, and again after every later reset; every other event as it was.
MtsRetuning retuneByMts(const MidiFile& file, const KeyPitches& pitches, std::string_view name);
