// One track's events decoded from its bytes, one at a time: delta time, status, data.
#include "midi/track_events.h"

namespace {

constexpr std::uint8_t MetaStatus = 0xFF;
constexpr std::uint8_t SysexStatus = 0xF0;
constexpr std::uint8_t SysexEscapeStatus = 0xF7;
constexpr std::uint8_t MetaEndOfTrack = 0x2F;
constexpr std::uint8_t MetaTempo = 0x51;
constexpr std::uint8_t SustainPedal = 64;
constexpr std::uint8_t AllSoundOff = 120;
constexpr std::uint8_t AllNotesOff = 123;

int fail(MidiError& error, MidiFault fault, std::size_t offset, std::uint64_t value = 0) {
    error = {fault, offset, value, 0};
    return -1;
}

int readMetaEvent(TrackReading& reading, TrackEvent& event, MidiError& error) {
    std::uint32_t length = 0;
    ByteCursor data;
    if (!readU8(reading.cursor, event.status)) return fail(error, MidiFault::EventPastEnd, event.offset);
    const VarLenResult lengthRead = readVarLen(reading.cursor, length);
    if (lengthRead == VarLenResult::TooLong) return fail(error, MidiFault::LongNumber, event.offset);
    if (lengthRead == VarLenResult::PastEnd || !enterBlock(reading.cursor, length, data)) {
        return fail(error, MidiFault::EventPastEnd, event.offset);
    }
    event.type = TrackEventType::Meta;
    event.metaData = data.bytes.subspan(data.position, data.end - data.position);
    if (event.status == MetaEndOfTrack) reading.ended = true;
    return 1;
}

int skipSysexEvent(TrackReading& reading, TrackEvent& event, MidiError& error) {
    std::uint32_t length = 0;
    const VarLenResult lengthRead = readVarLen(reading.cursor, length);
    if (lengthRead == VarLenResult::TooLong) return fail(error, MidiFault::LongNumber, event.offset);
    if (lengthRead == VarLenResult::PastEnd || !skipBytes(reading.cursor, length)) {
        return fail(error, MidiFault::EventPastEnd, event.offset);
    }
    event.type = TrackEventType::Sysex;
    return 1;
}

int readChannelEvent(TrackReading& reading, TrackEvent& event, MidiError& error) {
    const int kind = event.status & 0xF0;
    const int dataBytes = kind == 0xC0 || kind == 0xD0 ? 1 : 2;
    for (std::size_t i = 0; i < static_cast<std::size_t>(dataBytes); ++i) {
        const std::size_t at = reading.cursor.position;
        if (!readU8(reading.cursor, event.data[i])) return fail(error, MidiFault::EventPastEnd, event.offset);
        if (event.data[i] >= 0x80) return fail(error, MidiFault::HighDataByte, at, event.data[i]);
    }
    event.type = TrackEventType::Channel;
    return 1;
}

// The status of the event at the cursor: its own byte, or the running status before it.
int readStatus(TrackReading& reading, TrackEvent& event, MidiError& error) {
    event.statusAt = reading.cursor.position;
    if (!peekU8(reading.cursor, event.status)) return fail(error, MidiFault::EventPastEnd, event.statusAt);
    if (event.status >= 0x80) {
        skipBytes(reading.cursor, 1);
        if (event.status < 0xF0) reading.runningStatus = event.status;
        if (event.status < 0xF0) reading.afterMetaOrSysex = false;
        return 0;
    }
    if (reading.runningStatus == 0) return fail(error, MidiFault::NoRunningStatus, event.statusAt, event.status);
    event.runningStatusAfterMeta = reading.afterMetaOrSysex;
    reading.afterMetaOrSysex = false;
    event.status = reading.runningStatus;
    return 0;
}

}  // namespace

TrackReading startTrackReading(std::span<const std::uint8_t> bytes, const MidiTrack& track) {
    TrackReading reading;
    reading.cursor = {bytes, track.eventsBegin, track.eventsEnd};
    return reading;
}

int readTrackEvent(TrackReading& reading, TrackEvent& event, MidiError& error) {
    if (reading.ended || reading.cursor.remaining() == 0) return 0;
    event = {};
    event.offset = reading.cursor.position;
    std::uint32_t delta = 0;
    const VarLenResult deltaRead = readVarLen(reading.cursor, delta);
    if (deltaRead == VarLenResult::TooLong) return fail(error, MidiFault::LongNumber, event.offset);
    if (deltaRead == VarLenResult::PastEnd) return fail(error, MidiFault::EventPastEnd, event.offset);
    reading.tick += delta;
    event.tick = reading.tick;
    if (readStatus(reading, event, error) != 0) return -1;
    if (event.status == MetaStatus) {
        reading.afterMetaOrSysex = true;
        return readMetaEvent(reading, event, error);
    }
    if (event.status == SysexStatus || event.status == SysexEscapeStatus) {
        reading.afterMetaOrSysex = true;
        return skipSysexEvent(reading, event, error);
    }
    if (event.status >= 0xF0) return fail(error, MidiFault::UnknownStatus, reading.cursor.position - 1, event.status);
    return readChannelEvent(reading, event, error);
}

// Note-on, note-off (also as velocity 0), controllers 64, 120 and 123, and tempi above 0.
bool keptEvent(const TrackEvent& event, MidiEvent& kept) {
    if (event.type == TrackEventType::Meta) {
        if (event.status != MetaTempo || event.metaData.size() < 3) return false;
        const std::uint32_t microseconds = std::uint32_t{event.metaData[0]} << 16 |
                                           std::uint32_t{event.metaData[1]} << 8 | event.metaData[2];
        kept = {event.tick, microseconds, 0, 0, MidiEventKind::Tempo};
        return microseconds != 0;  // a tempo of 0 would stop time
    }
    if (event.type != TrackEventType::Channel) return false;
    const auto channel = static_cast<std::uint8_t>(event.status & 0x0F);
    const std::uint8_t first = event.data[0];
    const std::uint8_t second = event.data[1];
    switch (event.status & 0xF0) {
        case 0x80: kept = {event.tick, second, channel, first, MidiEventKind::NoteOff}; return true;
        case 0x90:
            kept = {event.tick, second, channel, first, second == 0 ? MidiEventKind::NoteOff : MidiEventKind::NoteOn};
            return true;
        case 0xB0:
            kept = {event.tick, second, channel, first, MidiEventKind::Controller};
            return first == SustainPedal || first == AllSoundOff || first == AllNotesOff;
        default: return false;
    }
}
