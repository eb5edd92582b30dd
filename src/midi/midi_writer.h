// Standard MIDI File bytes made from tracks of events: header, chunks, delta times.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "midi/midi_file.h"

// One track as it is written: each event after the delta time from the one before it.
struct TrackWriting {
    std::vector<std::uint8_t> body;
    std::uint64_t tick = 0;  // of the last event written
    bool ended = false;      // End of Track written
};

// The event at tick, which is not before the last one written; its bytes whole, status included.
void writeEvent(TrackWriting& track, std::uint64_t tick, std::span<const std::uint8_t> bytes);
// A system exclusive message F0 ... F7 as a track event: F0, its length, the rest.
void writeSysex(TrackWriting& track, std::uint64_t tick, std::span<const std::uint8_t> message);
// End of Track at tick, or at the last event's tick, unless one is written.
void endTrack(TrackWriting& track, std::uint64_t tick);

// The file: header of the format, track count and time division, then each track's chunk.
std::vector<std::uint8_t> standardMidiFile(int format, const Timebase& timebase, std::span<const TrackWriting> tracks);
