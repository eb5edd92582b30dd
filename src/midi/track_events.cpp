// One track's events decoded from its bytes, one at a time: delta time, status, data.
#include "midi/track_events.h"

#include <algorithm>

#include "midi/midi_bytes.h"

namespace {

// The controllers pairing and tuning take: data entry, the parameters selected, the pedal, resets.
constexpr std::array<std::uint8_t, 10> KeptControllers{DataEntry, DataEntryFine, SustainPedal, NonRegisteredLsb,
                                                       NonRegisteredMsb, RegisteredLsb, RegisteredMsb, AllSoundOff,
                                                       ResetAllControllers, AllNotesOff};
// keptEvent narrows statusAt to 32 bits without a check of its own, so this bound is what keeps
// the offset whole.
static_assert(MaxMidiFileBytes <= UINT32_MAX, "a tuning message's offset fits an event's value");

int fail(MidiError& error, MidiFault fault, std::size_t offset, std::uint64_t value = 0) {
    error = {fault, offset, value, 0};
    return -1;
}

// Entered with the meta status byte already consumed. The type byte overwrites it in event.status,
// so readTrackEvent has to test for MetaStatus before it calls this. Data that runs past the track
// is an error here, unlike in a sysex event.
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
    // This event is still handed out with 1; the next call of readTrackEvent returns 0, even if
    // bytes follow in the chunk.
    if (event.status == MetaEndOfTrack) reading.ended = true;
    return 1;
}

// A sysex event cut short by the end of its track, as a file cut inside a long message leaves it, is
// taken as far as it goes, and the track ends there.
int readSysexEvent(TrackReading& reading, TrackEvent& event, MidiError& error) {
    std::uint32_t length = 0;
    ByteCursor data;
    const VarLenResult lengthRead = readVarLen(reading.cursor, length);
    if (lengthRead == VarLenResult::TooLong) return fail(error, MidiFault::LongNumber, event.offset);
    // Only running out of bytes is forgiven; an overlong length number has failed above. The
    // second enterBlock asks for exactly the bytes left, so it fits.
    if (lengthRead == VarLenResult::PastEnd || !enterBlock(reading.cursor, length, data)) {
        enterBlock(reading.cursor, reading.cursor.remaining(), data);
        event.cut = true;
        reading.cutShort = true;
    }
    event.type = TrackEventType::Sysex;
    event.metaData = data.bytes.subspan(data.position, data.end - data.position);
    return 1;
}

// The size test has to come before data[2] is read. data[1], the device addressed, is not looked
// at, and a message cut short counts too once three bytes of it are there.
bool isTuningMessage(const TrackEvent& event) {
    const std::span<const std::uint8_t> data = event.metaData;
    return event.status == SysexStart && data.size() >= 3 &&
           (data[0] == UniversalNonRealTime || data[0] == UniversalRealTime) && data[2] == MidiTuningStandard;
}

int readChannelEvent(TrackReading& reading, TrackEvent& event, MidiError& error) {
    const int kind = event.status & 0xF0;
    // A status of 0xC3 gives kind 0xC0, a program change with one data byte; data[1] then keeps
    // the 0 that readTrackEvent reset it to.
    const int dataBytes = kind == ProgramChange || kind == ChannelPressure ? 1 : 2;
    for (std::size_t i = 0; i < static_cast<std::size_t>(dataBytes); ++i) {
        // Kept before the read, so that a high data byte is reported at its own place and not at
        // the event's start.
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
    // Peeked, not read: under running status this byte is the first data byte and must stay for
    // readChannelEvent.
    if (!peekU8(reading.cursor, event.status)) return fail(error, MidiFault::EventPastEnd, event.statusAt);
    if (event.status >= 0x80) {
        skipBytes(reading.cursor, 1);
        // Meta and sysex statuses leave the running status standing. After 90 3C 40 and a meta
        // event, a bare 3E 40 is therefore still read as a note-on, marked by
        // runningStatusAfterMeta.
        if (event.status < 0xF0) reading.runningStatus = event.status;
        if (event.status < 0xF0) reading.afterMetaOrSysex = false;
        return 0;
    }
    if (reading.runningStatus == 0) return fail(error, MidiFault::NoRunningStatus, event.statusAt, event.status);
    // Copied before it is cleared, so only the first channel event after a meta or sysex event can
    // carry the mark.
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
    // A caller may pass the same event again; without the reset an old cut mark or second data
    // byte would carry over.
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
    if (event.status == SysexStart || event.status == SysexEnd) {
        reading.afterMetaOrSysex = true;
        return readSysexEvent(reading, event, error);
    }
    if (event.status >= 0xF0) return fail(error, MidiFault::UnknownStatus, reading.cursor.position - 1, event.status);
    return readChannelEvent(reading, event, error);
}

// Note-on, note-off (also as velocity 0), the controllers kept, pitch bends, tempi above 0 and
// the tuning messages of the MIDI Tuning Standard.
bool keptEvent(const TrackEvent& event, MidiEvent& kept) {
    // kept may be filled in even when the answer is false, so its content counts only after true.
    if (event.type == TrackEventType::Meta) {
        if (event.status != MetaTempo || event.metaData.size() < 3) return false;
        // Most significant byte first: 07 A1 20 makes 500000 µs per quarter note. Bytes past the
        // third are ignored.
        const std::uint32_t microseconds = std::uint32_t{event.metaData[0]} << 16 |
                                           std::uint32_t{event.metaData[1]} << 8 | event.metaData[2];
        kept = {event.tick, microseconds, 0, 0, MidiEventKind::Tempo};
        return microseconds != 0;  // a tempo of 0 would stop time
    }
    if (event.type == TrackEventType::Sysex) {
        kept = {event.tick, static_cast<std::uint32_t>(event.statusAt), 0, 0, MidiEventKind::TuningMessage};
        return isTuningMessage(event);
    }
    const auto channel = static_cast<std::uint8_t>(event.status & 0x0F);
    const std::uint8_t first = event.data[0];
    const std::uint8_t second = event.data[1];
    switch (event.status & 0xF0) {
        case NoteOff: kept = {event.tick, second, channel, first, MidiEventKind::NoteOff}; return true;
        case NoteOn:
            kept = {event.tick, second, channel, first, second == 0 ? MidiEventKind::NoteOff : MidiEventKind::NoteOn};
            return true;
        case ControlChange:
            kept = {event.tick, second, channel, first, MidiEventKind::Controller};
            return std::find(KeptControllers.begin(), KeptControllers.end(), first) != KeptControllers.end();
        case PitchBend:
            // The low seven bits come first: data bytes 0 and 64 make 64 << 7 = 8192, the middle
            // of the 14-bit range.
            kept = {event.tick, std::uint32_t{first} | std::uint32_t{second} << 7, channel, 0, MidiEventKind::PitchBend};
            return true;
        default: return false;
    }
}
