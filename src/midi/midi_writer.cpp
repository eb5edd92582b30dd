// Standard MIDI File bytes: variable-length delta times, chunk lengths, the time division.
#include "midi/midi_writer.h"

#include "midi/midi_bytes.h"

namespace {

constexpr std::uint64_t LargestDelta = 0x0FFFFFFF;  // the 28 bits of a four-byte variable-length number

// Seven bits a byte, the high bit set on all but the last.
void appendVarLen(std::vector<std::uint8_t>& bytes, std::uint64_t value) {
    std::uint8_t groups[10];
    int count = 0;
    do {
        groups[count++] = static_cast<std::uint8_t>(value & 0x7F);
        value >>= 7;
    } while (value != 0 && count < 10);
    while (count-- > 0) bytes.push_back(static_cast<std::uint8_t>(groups[count] | (count > 0 ? 0x80 : 0)));
}

void appendU32be(std::vector<std::uint8_t>& bytes, std::uint32_t value) {
    for (int shift = 24; shift >= 0; shift -= 8) bytes.push_back(static_cast<std::uint8_t>(value >> shift));
}

void appendU16be(std::vector<std::uint8_t>& bytes, std::uint16_t value) {
    bytes.push_back(static_cast<std::uint8_t>(value >> 8));
    bytes.push_back(static_cast<std::uint8_t>(value));
}

// The header's division word: ticks per quarter note, or the negative frame rate and ticks per frame.
std::uint16_t divisionOf(const Timebase& timebase) {
    if (!timebase.smpte) return static_cast<std::uint16_t>(timebase.ticksPerQuarter);
    const auto negativeRate = static_cast<std::uint8_t>(256 - timebase.framesPerSecond);
    return static_cast<std::uint16_t>(negativeRate << 8 | timebase.ticksPerFrame);
}

}  // namespace

void writeEvent(TrackWriting& track, std::uint64_t tick, std::span<const std::uint8_t> bytes) {
    // Events left out between two kept ones can leave a gap no delta holds: empty text events
    // carry the time across it, as readers pass them over.
    std::uint64_t delta = tick - track.tick;
    for (; delta > LargestDelta; delta -= LargestDelta) {
        appendVarLen(track.body, LargestDelta);
        track.body.insert(track.body.end(), {MetaStatus, MetaText, 0x00});
    }
    appendVarLen(track.body, delta);
    track.body.insert(track.body.end(), bytes.begin(), bytes.end());
    track.tick = tick;
    if (bytes.size() >= 2 && bytes[0] == MetaStatus && bytes[1] == MetaEndOfTrack) track.ended = true;
}

void writeSysex(TrackWriting& track, std::uint64_t tick, std::span<const std::uint8_t> message) {
    std::vector<std::uint8_t> event{message.front()};
    appendVarLen(event, message.size() - 1);
    event.insert(event.end(), message.begin() + 1, message.end());
    writeEvent(track, tick, event);
}

void endTrack(TrackWriting& track, std::uint64_t tick) {
    if (track.ended) return;
    const std::uint8_t end[] = {MetaStatus, MetaEndOfTrack, 0x00};
    writeEvent(track, tick < track.tick ? track.tick : tick, end);
}

std::vector<std::uint8_t> standardMidiFile(int format, const Timebase& timebase, std::span<const TrackWriting> tracks) {
    std::vector<std::uint8_t> bytes{'M', 'T', 'h', 'd'};
    appendU32be(bytes, 6);
    appendU16be(bytes, static_cast<std::uint16_t>(format));
    appendU16be(bytes, static_cast<std::uint16_t>(tracks.size()));
    appendU16be(bytes, divisionOf(timebase));
    for (const TrackWriting& track : tracks) {
        bytes.insert(bytes.end(), {'M', 'T', 'r', 'k'});
        appendU32be(bytes, static_cast<std::uint32_t>(track.body.size()));
        bytes.insert(bytes.end(), track.body.begin(), track.body.end());
    }
    return bytes;
}
