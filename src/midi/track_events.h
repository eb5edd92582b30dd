// One track's events, decoded one at a time from the file's bytes.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

#include "midi/byte_cursor.h"
#include "midi/midi_file.h"

struct TrackReading {
    ByteCursor cursor;  // over the track chunk's body
    std::uint8_t runningStatus = 0;
    bool afterMetaOrSysex = false;
    bool ended = false;  // End of Track was read
    bool cutShort = false;  // its last event, a sysex event, runs past the end of the track
    std::uint64_t tick = 0;
};

enum class TrackEventType : std::uint8_t { Channel, Meta, Sysex };

struct TrackEvent {
    std::uint64_t tick = 0;
    std::size_t offset = 0;      // of its delta time, from the start of the file
    std::size_t statusAt = 0;    // of its status byte, or of its first data byte under running status
    TrackEventType type = TrackEventType::Channel;
    std::uint8_t status = 0;     // a channel event's status byte, or a meta event's type
    std::array<std::uint8_t, 2> data{};      // a channel event's data bytes
    std::span<const std::uint8_t> metaData;  // a meta event's data, or a sysex event's after its length
    bool runningStatusAfterMeta = false;
    bool cut = false;  // a sysex event that runs past the end of its track: what there is of it
};

TrackReading startTrackReading(std::span<const std::uint8_t> bytes, const MidiTrack& track);
// 1 with the next event, 0 after End of Track or at the end of the chunk, -1 for a damaged event.
int readTrackEvent(TrackReading& reading, TrackEvent& event, MidiError& error);
// What pairing, timing and tuning take of an event; false for everything else, a tempo of 0 included.
bool keptEvent(const TrackEvent& event, MidiEvent& kept);
