// --list: the file's tracks with their names, channels, note counts and lengths, on standard output.
#include <algorithm>
#include <cstdio>

#include "companion/console.h"
#include "companion/standard_output.h"
#include "messages/diagnostic_line.h"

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

// Names come from the file: control bytes must not reach a terminal, so a name holding one is
// shown quoted and escaped, as a name is everywhere. A name may be as long as the file, so it is
// written a piece at a time rather than copied whole.
void printName(std::string_view name) {
    constexpr std::size_t PieceBytes = 4096;
    const bool escaped = holdsControlByte(name);
    if (escaped) PrintOut("\"");
    for (; !name.empty(); name.remove_prefix(std::min(name.size(), PieceBytes))) {
        const std::string_view piece = name.substr(0, PieceBytes);
        if (escaped) {
            const std::string text = escapedText(piece);
            PrintOut("%.*s", static_cast<int>(text.size()), text.data());
        } else {
            PrintOut("%.*s", static_cast<int>(piece.size()), piece.data());
        }
    }
    if (escaped) PrintOut("\"");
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
