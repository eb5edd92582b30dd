// --list: the file's tracks with their names, channels, note counts and lengths, on standard output.
#include <algorithm>
#include <cstdio>

#include "midi/midi.h"

namespace {

struct TrackSummary {
    std::uint64_t notes = 0;
    std::uint32_t channels = 0;  // bit c: a note on channel c
    std::uint64_t endUs = 0;
};

// There is one entry per track of the file, so a track without notes keeps its row, with zeros.
// The end is a maximum because the last note in the list need not end last.
std::vector<TrackSummary> summarizeTracks(const MidiFile& file, const Pairing& pairing) {
    std::vector<TrackSummary> tracks(file.tracks.size());
    for (const PairedNote& note : pairing.notes) {
        TrackSummary& track = tracks[note.track];
        ++track.notes;
        track.channels |= 1u << note.channel;
        track.endUs = std::max(track.endUs, note.endUs);
    }
    return tracks;
}

// Bits count channels from 0, the text from 1: mask 0x201 gives "1,10". An empty mask gives "-",
// so the column is never blank.
std::string compactChannels(std::uint32_t mask) {
    std::string text;
    for (int c = 0; c < MidiChannels; ++c) {
        if ((mask >> c & 1u) == 0) continue;
        if (!text.empty()) text += ",";
        text += std::to_string(c + 1);
    }
    return text.empty() ? "-" : text;
}

// Names come from the file: control bytes must not reach a terminal.
std::string printableName(const std::string& name) {
    std::string text = name;
    // Without the cast, bytes from 0x80 up would be negative where char is signed and be replaced
    // too, which would spoil UTF-8 letters.
    std::replace_if(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7F; }, '?');
    return text;
}

std::string timebaseText(const Timebase& timebase) {
    if (!timebase.smpte) return std::to_string(timebase.ticksPerQuarter) + " ticks per quarter note";
    // 29 stands for 30000/1001 frames per second, the rate timeline.cpp reckons with as well.
    const std::string rate = timebase.framesPerSecond == 29 ? "29.97" : std::to_string(timebase.framesPerSecond);
    return rate + " frames per second, " + std::to_string(timebase.ticksPerFrame) + " ticks per frame";
}

// Half a millisecond rounds up: 1499 gives 1, 1500 gives 2.
std::uint64_t roundToMs(std::uint64_t us) { return (us + 500) / 1000; }

}  // namespace

// The pairing has to come from this same file, as its notes' track numbers index the rows
// directly.
void PrintTrackListing(const MidiFile& file, const Timeline& timeline, const Pairing& pairing) {
    const std::vector<TrackSummary> tracks = summarizeTracks(file, pairing);
    std::printf("format %d, %zu %s, %s, %s long\n", file.format, file.tracks.size(),
                file.tracks.size() == 1 ? "track" : "tracks", timebaseText(file.timebase).c_str(),
                formatTime(roundToMs(timeline.endUs)).c_str());
    std::printf("track  notes  channels  length      name\n");
    for (std::size_t t = 0; t < tracks.size(); ++t) {
        std::printf("%5zu  %5llu  %-8s  %-10s  %s\n", t + 1, static_cast<unsigned long long>(tracks[t].notes),
                    compactChannels(tracks[t].channels).c_str(), formatTime(roundToMs(tracks[t].endUs)).c_str(),
                    printableName(file.tracks[t].name).c_str());
    }
}
