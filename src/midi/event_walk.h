// Every event of a set of tracks, metas and system exclusive messages among them, in the order a
// player meets them: by tick, one tick's events by track, then in file order.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "midi/midi_file.h"
#include "midi/track_events.h"

struct WalkedEvent {
    TrackEvent event;
    std::uint16_t track = 0;   // index into MidiFile::tracks
    std::size_t end = 0;       // one past its last byte, from the start of the file
    // The event's bytes, status included, as a file writes them without running status.
    std::vector<std::uint8_t> bytes;
};

struct EventWalk {
    std::span<const std::uint8_t> fileBytes;
    std::vector<std::uint16_t> tracks;  // the tracks walked
    std::vector<TrackReading> readers;  // one per track walked
    std::vector<WalkedEvent> next;
    std::vector<std::size_t> waiting;   // heap of the readers with an event left, earliest on top
};

EventWalk startEventWalk(const MidiFile& file, std::span<const std::uint16_t> tracks);
bool nextWalkedEvent(EventWalk& walk, WalkedEvent& event);
