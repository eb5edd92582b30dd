// Standard MIDI File bytes into tracks of events: RIFF wrapper, header, chunks, events.
#include <algorithm>

#include "midi/byte_cursor.h"
#include "midi/midi.h"

namespace {

constexpr std::uint8_t MetaStatus = 0xFF;
constexpr std::uint8_t SysexStatus = 0xF0;
constexpr std::uint8_t SysexEscapeStatus = 0xF7;
constexpr std::uint8_t MetaEndOfTrack = 0x2F;
constexpr std::uint8_t MetaTempo = 0x51;
constexpr std::uint8_t MetaTrackName = 0x03;
constexpr std::uint8_t SustainPedal = 64;
constexpr std::uint8_t AllSoundOff = 120;
constexpr std::uint8_t AllNotesOff = 123;

int fail(MidiError& error, MidiFault fault, std::size_t offset, std::uint64_t value = 0,
         std::uint64_t other = 0) {
    error = {fault, offset, value, other};
    return -1;
}

void addWarning(MidiFile& file, MidiWarningKind kind, std::size_t offset, std::uint64_t value = 0,
                std::uint64_t other = 0) {
    for (MidiWarning& warning : file.warnings) {
        if (warning.kind == kind) {
            ++warning.count;
            return;
        }
    }
    file.warnings.push_back({kind, offset, value, other, 1});
}

// A chunk's 4-byte tag and 32-bit length, and its body as a cursor of its own.
int readChunk(ByteCursor& cursor, bool littleEndian, std::size_t& tagStart, ByteCursor& body,
              MidiError& error) {
    tagStart = cursor.position;
    if (cursor.remaining() < 8) return fail(error, MidiFault::ChunkHeaderCut, cursor.position);
    skipBytes(cursor, 4);
    std::uint32_t length = 0;
    if (littleEndian) readU32le(cursor, length); else readU32be(cursor, length);
    if (!enterBlock(cursor, length, body)) {
        return fail(error, MidiFault::ChunkPastEnd, cursor.position - 4, length, cursor.remaining());
    }
    return 0;
}

bool tagIs(const ByteCursor& cursor, std::size_t offset, std::string_view tag) {
    if (offset > cursor.end || cursor.end - offset < tag.size()) return false;
    return std::equal(tag.begin(), tag.end(), cursor.bytes.begin() + static_cast<std::ptrdiff_t>(offset));
}

bool isNumberField(std::string_view field) {
    if (!field.empty() && (field.front() == '-' || field.front() == '+')) field.remove_prefix(1);
    const std::size_t point = field.find('.');
    const std::string_view whole = field.substr(0, point);
    const std::string_view fraction = point == std::string_view::npos ? std::string_view{} : field.substr(point + 1);
    const auto digits = [](std::string_view text) {
        return std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
    };
    return !whole.empty() && digits(whole) && digits(fraction);
}

// A note list's text: its first three fields, separated by white space, are numbers.
bool startsWithThreeNumbers(std::span<const std::uint8_t> bytes) {
    const std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    constexpr std::string_view WhiteSpace = " \t\r\n\f\v";
    std::size_t start = 0;
    for (int field = 0; field < 3; ++field) {
        start = text.find_first_not_of(WhiteSpace, start);
        if (start == std::string_view::npos) return false;
        const std::size_t end = std::min(text.find_first_of(WhiteSpace, start), text.size());
        if (!isNumberField(text.substr(start, end - start))) return false;
        start = end;
    }
    return true;
}

// The Standard MIDI File inside a RIFF "RMID" file is the body of its "data" chunk.
int unwrapRiff(ByteCursor& cursor, MidiError& error) {
    ByteCursor riff;
    std::size_t tagStart = 0;
    if (readChunk(cursor, true, tagStart, riff, error) != 0) return -1;
    if (!takeTag(riff, "RMID")) return fail(error, MidiFault::NotMidi, riff.position);
    while (riff.remaining() > 0) {
        ByteCursor body;
        if (readChunk(riff, true, tagStart, body, error) != 0) return -1;
        if (tagIs(riff, tagStart, "data")) {
            cursor = body;
            return 0;
        }
        skipBytes(riff, std::min<std::size_t>((body.end - body.position) & 1u, riff.remaining()));  // even padding
    }
    return fail(error, MidiFault::RiffWithoutData, riff.position);
}

int decodeTimebase(std::uint16_t division, std::size_t offset, Timebase& timebase, MidiError& error) {
    if ((division & 0x8000u) == 0) {
        if (division == 0) return fail(error, MidiFault::ZeroDivision, offset);
        timebase = {false, division, 0, 0};
        return 0;
    }
    const int framesPerSecond = 256 - (division >> 8);  // the high byte is the negative rate
    const int ticksPerFrame = division & 0xFF;
    if (framesPerSecond != 24 && framesPerSecond != 25 && framesPerSecond != 29 && framesPerSecond != 30) {
        return fail(error, MidiFault::UnknownFrameRate, offset, static_cast<std::uint64_t>(framesPerSecond));
    }
    if (ticksPerFrame == 0) return fail(error, MidiFault::ZeroDivision, offset);
    timebase = {true, 0, framesPerSecond, ticksPerFrame};
    return 0;
}

// "MThd": format, track count, division; a longer header's extra bytes are skipped.
int readHeader(ByteCursor& cursor, MidiFile& file, std::uint16_t& trackCount, MidiError& error) {
    if (!tagIs(cursor, cursor.position, "MThd")) return fail(error, MidiFault::NotMidi, cursor.position);
    ByteCursor header;
    std::size_t tagStart = 0;
    if (readChunk(cursor, false, tagStart, header, error) != 0) return -1;
    if (header.remaining() < 6) return fail(error, MidiFault::ShortHeader, tagStart + 4, header.remaining());
    std::uint16_t format = 0;
    std::uint16_t division = 0;
    readU16be(header, format);
    readU16be(header, trackCount);
    readU16be(header, division);
    if (format > 2) return fail(error, MidiFault::UnknownFormat, tagStart + 8, format);
    file.format = format;
    return decodeTimebase(division, tagStart + 12, file.timebase, error);
}

struct TrackReading {
    ByteCursor cursor;
    std::uint8_t runningStatus = 0;
    bool afterMetaOrSysex = false;
    std::uint64_t tick = 0;
};

int readMetaEvent(TrackReading& reading, std::size_t eventStart, MidiTrack& track, bool& ended,
                  MidiError& error) {
    std::uint8_t type = 0;
    std::uint32_t length = 0;
    ByteCursor data;
    if (!readU8(reading.cursor, type)) return fail(error, MidiFault::EventPastEnd, eventStart);
    const VarLenResult lengthRead = readVarLen(reading.cursor, length);
    if (lengthRead == VarLenResult::TooLong) return fail(error, MidiFault::LongNumber, eventStart);
    if (lengthRead == VarLenResult::PastEnd || !enterBlock(reading.cursor, length, data)) {
        return fail(error, MidiFault::EventPastEnd, eventStart);
    }
    if (type == MetaEndOfTrack) ended = true;
    if (type == MetaTrackName && track.name.empty()) {
        track.name.assign(data.bytes.begin() + static_cast<std::ptrdiff_t>(data.position),
                          data.bytes.begin() + static_cast<std::ptrdiff_t>(data.end));
    }
    if (type == MetaTempo && length >= 3) {
        const std::uint32_t microseconds = std::uint32_t{data.bytes[data.position]} << 16 |
                                           std::uint32_t{data.bytes[data.position + 1]} << 8 |
                                           data.bytes[data.position + 2];
        track.events.push_back({reading.tick, microseconds, 0, 0, MidiEventKind::Tempo});
    }
    return 0;
}

int skipSysexEvent(TrackReading& reading, std::size_t eventStart, MidiError& error) {
    std::uint32_t length = 0;
    const VarLenResult lengthRead = readVarLen(reading.cursor, length);
    if (lengthRead == VarLenResult::TooLong) return fail(error, MidiFault::LongNumber, eventStart);
    if (lengthRead == VarLenResult::PastEnd || !skipBytes(reading.cursor, length)) {
        return fail(error, MidiFault::EventPastEnd, eventStart);
    }
    return 0;
}

// Keeps what pairing needs: note-on, note-off (also as velocity 0) and controllers 64, 120, 123.
void keepChannelEvent(std::uint64_t tick, std::uint8_t status, std::uint8_t first, std::uint8_t second,
                      MidiTrack& track) {
    const auto channel = static_cast<std::uint8_t>(status & 0x0F);
    switch (status & 0xF0) {
        case 0x80: track.events.push_back({tick, second, channel, first, MidiEventKind::NoteOff}); break;
        case 0x90:
            track.events.push_back({tick, second, channel, first,
                                    second == 0 ? MidiEventKind::NoteOff : MidiEventKind::NoteOn});
            break;
        case 0xB0:
            if (first == SustainPedal || first == AllSoundOff || first == AllNotesOff) {
                track.events.push_back({tick, second, channel, first, MidiEventKind::Controller});
            }
            break;
        default: break;
    }
}

int readChannelEvent(TrackReading& reading, std::uint8_t status, std::size_t eventStart, MidiTrack& track,
                     MidiError& error) {
    const int kind = status & 0xF0;
    const int dataBytes = kind == 0xC0 || kind == 0xD0 ? 1 : 2;
    std::array<std::uint8_t, 2> data{};
    for (int i = 0; i < dataBytes; ++i) {
        const std::size_t at = reading.cursor.position;
        if (!readU8(reading.cursor, data[static_cast<std::size_t>(i)])) {
            return fail(error, MidiFault::EventPastEnd, eventStart);
        }
        if (data[static_cast<std::size_t>(i)] >= 0x80) {
            return fail(error, MidiFault::HighDataByte, at, data[static_cast<std::size_t>(i)]);
        }
    }
    keepChannelEvent(reading.tick, status, data[0], data[1], track);
    return 0;
}

// The status of the event at the cursor: its own byte, or the running status before it.
int readStatus(TrackReading& reading, MidiFile& file, std::uint8_t& status, MidiError& error) {
    const std::size_t at = reading.cursor.position;
    if (!peekU8(reading.cursor, status)) return fail(error, MidiFault::EventPastEnd, at);
    if (status >= 0x80) {
        skipBytes(reading.cursor, 1);
        if (status < 0xF0) reading.runningStatus = status;
        if (status < 0xF0) reading.afterMetaOrSysex = false;
        return 0;
    }
    if (reading.runningStatus == 0) return fail(error, MidiFault::NoRunningStatus, at, status);
    if (reading.afterMetaOrSysex) addWarning(file, MidiWarningKind::RunningStatusAfterMeta, at);
    reading.afterMetaOrSysex = false;
    status = reading.runningStatus;
    return 0;
}

int readEvent(TrackReading& reading, MidiFile& file, MidiTrack& track, bool& ended, MidiError& error) {
    const std::size_t eventStart = reading.cursor.position;
    std::uint32_t delta = 0;
    const VarLenResult deltaRead = readVarLen(reading.cursor, delta);
    if (deltaRead == VarLenResult::TooLong) return fail(error, MidiFault::LongNumber, eventStart);
    if (deltaRead == VarLenResult::PastEnd) return fail(error, MidiFault::EventPastEnd, eventStart);
    reading.tick += delta;
    track.lastTick = reading.tick;
    std::uint8_t status = 0;
    if (readStatus(reading, file, status, error) != 0) return -1;
    if (status == MetaStatus) {
        reading.afterMetaOrSysex = true;
        return readMetaEvent(reading, eventStart, track, ended, error);
    }
    if (status == SysexStatus || status == SysexEscapeStatus) {
        reading.afterMetaOrSysex = true;
        return skipSysexEvent(reading, eventStart, error);
    }
    if (status >= 0xF0) return fail(error, MidiFault::UnknownStatus, reading.cursor.position - 1, status);
    return readChannelEvent(reading, status, eventStart, track, error);
}

int readTrack(const ByteCursor& body, MidiFile& file, MidiError& error) {
    MidiTrack& track = file.tracks.emplace_back();
    TrackReading reading{body};
    bool ended = false;
    while (!ended && reading.cursor.remaining() > 0) {
        if (readEvent(reading, file, track, ended, error) != 0) return -1;
    }
    if (!ended) addWarning(file, MidiWarningKind::NoEndOfTrack, body.end, file.tracks.size());
    return 0;
}

// Track chunks in file order, other chunks skipped; format 2 keeps its first sequence only.
int readTracks(ByteCursor& cursor, std::uint16_t announced, MidiFile& file, MidiError& error) {
    const std::size_t wanted = file.format == 2 ? std::min<std::size_t>(announced, 1) : announced;
    if (file.format == 2 && announced > 1) addWarning(file, MidiWarningKind::FirstSequenceOnly, 0, announced);
    while (file.tracks.size() < wanted && cursor.remaining() > 0) {
        ByteCursor body;
        std::size_t tagStart = 0;
        if (readChunk(cursor, false, tagStart, body, error) != 0) return -1;
        if (tagIs(cursor, tagStart, "MTrk") && readTrack(body, file, error) != 0) return -1;
    }
    if (file.tracks.size() < wanted) {
        addWarning(file, MidiWarningKind::TrackCountDiffers, cursor.position, announced, file.tracks.size());
    }
    return 0;
}

}  // namespace

int readMidiFile(std::span<const std::uint8_t> bytes, MidiFile& file, MidiError& error) {
    file = MidiFile{};
    ByteCursor cursor = cursorOver(bytes);
    if (tagIs(cursor, 0, "RIFF") && tagIs(cursor, 8, "WAVE")) return fail(error, MidiFault::WavFile, 0);
    if (!tagIs(cursor, 0, "MThd") && startsWithThreeNumbers(bytes)) return fail(error, MidiFault::NoteListText, 0);
    if (tagIs(cursor, 0, "RIFF") && unwrapRiff(cursor, error) != 0) return -1;
    std::uint16_t announced = 0;
    if (readHeader(cursor, file, announced, error) != 0) return -1;
    return readTracks(cursor, announced, file, error);
}
