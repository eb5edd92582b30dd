// What each track of a file holds: its notes, its channels, where its last note ends.
#pragma once

#include <cstdint>
#include <vector>

#include "midi/midi_file.h"

struct TrackSummary {
    std::uint64_t notes = 0;
    std::uint32_t channels = 0;  // bit c: a note on channel c
    std::uint64_t endUs = 0;
};

struct TrackListing {
    std::vector<TrackSummary> tracks;
    std::uint64_t endUs = 0;  // of the whole file
};

TrackListing listTracks(const MidiFile& file, bool holdWithPedal);
