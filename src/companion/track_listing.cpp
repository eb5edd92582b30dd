// --list: the file's tracks with their names, channels, note counts and lengths, on standard output.
#include <algorithm>
#include <cstdio>

#include "companion/console.h"
#include "companion/standard_output.h"

namespace {

std::string compactChannels(std::uint32_t mask) {
    std::string text;
    for (int c = 0; c < MidiChannels; ++c) {
        if ((mask >> c & 1u) == 0) continue;
        if (!text.empty()) text += ",";
        text += std::to_string(c + 1);
    }
    return text.empty() ? "-" : text;
}

// Names come from the file: control bytes must not reach a terminal. A name may be as long as the
// file, so it is written a piece at a time rather than copied whole.
void printName(std::string_view name) {
    std::array<char, 4096> piece;
    while (!name.empty()) {
        const std::size_t length = std::min(name.size(), piece.size());
        std::transform(name.begin(), name.begin() + static_cast<std::ptrdiff_t>(length), piece.begin(), [](char c) {
            return static_cast<unsigned char>(c) < 0x20 || c == 0x7F ? '?' : c;
        });
        PrintOut("%.*s", static_cast<int>(length), piece.data());
        name.remove_prefix(length);
    }
}

std::string timebaseText(const Timebase& timebase) {
    if (!timebase.smpte) return std::to_string(timebase.ticksPerQuarter) + " ticks per quarter note";
    const std::string rate = timebase.framesPerSecond == 29 ? "29.97" : std::to_string(timebase.framesPerSecond);
    return rate + " frames per second, " + std::to_string(timebase.ticksPerFrame) + " ticks per frame";
}

std::uint64_t roundToMs(std::uint64_t us) { return (us + 500) / 1000; }

}  // namespace

void PrintTrackListing(const MidiFile& file, const TrackListing& listing) {
    // The file lasts to its last event of any kind, a track to the end of its last note.
    PrintOut("format %d, %zu %s, %s, %s long to its last event\n", file.format, file.tracks.size(),
             file.tracks.size() == 1 ? "track" : "tracks", timebaseText(file.timebase).c_str(),
             formatTime(roundToMs(listing.endUs)).c_str());
    PrintOut("track  notes  channels  to last note  name\n");
    for (std::size_t t = 0; t < listing.tracks.size(); ++t) {
        const TrackSummary& track = listing.tracks[t];
        PrintOut("%5zu  %5llu  %-8s  %-12s  ", t + 1, static_cast<unsigned long long>(track.notes),
                 compactChannels(track.channels).c_str(), formatTime(roundToMs(track.endUs)).c_str());
        printName(file.tracks[t].name);
        PrintOut("\n");
    }
}
