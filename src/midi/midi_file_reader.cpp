// Standard MIDI File bytes into tracks: RIFF wrapper, header, chunks, and every event checked once.
#include <algorithm>
#include <array>

#include "midi/byte_cursor.h"
#include "midi/midi_bytes.h"
#include "midi/midi_file.h"
#include "midi/track_events.h"

namespace {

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

// What the later passes do not see of an event: the track's name, and what they leave unused.
void noteEvent(const TrackEvent& event, MidiFile& file, MidiTrack& track) {
    track.lastTick = event.tick;
    if (event.cut) addWarning(file, MidiWarningKind::SysexCutShort, event.offset, file.tracks.size());
    if (event.runningStatusAfterMeta) addWarning(file, MidiWarningKind::RunningStatusAfterMeta, event.statusAt);
    if (event.type == TrackEventType::Channel && (event.status & 0xF0) == PitchBend) {
        addWarning(file, MidiWarningKind::PitchBend, event.offset);
    }
    if (event.type != TrackEventType::Meta) return;
    if (event.status == MetaTrackName && track.name.empty()) {
        track.name = {reinterpret_cast<const char*>(event.metaData.data()), event.metaData.size()};
    }
    if (event.status != MetaTempo || event.metaData.size() < 3) return;
    MidiEvent tempo{};
    if (file.timebase.smpte) {
        addWarning(file, MidiWarningKind::TempoUnderSmpte, event.offset);
    } else if (!keptEvent(event, tempo)) {
        addWarning(file, MidiWarningKind::TempoZero, event.offset);
    }
}

// The registered parameter each channel of a track has selected, to see whether the file chooses
// tuning programs or banks: data entry under RPN 3 or 4.
struct ParameterSelection {
    std::array<std::uint8_t, MidiChannels> msb;
    std::array<std::uint8_t, MidiChannels> lsb;
};

void noteTuningChoice(const TrackEvent& event, ParameterSelection& selected, MidiFile& file) {
    if (event.type != TrackEventType::Channel || (event.status & 0xF0) != ControlChange) return;
    const std::size_t channel = event.status & 0x0F;
    const std::uint8_t number = event.data[0];
    const std::uint8_t value = event.data[1];
    if (number == RegisteredMsb) selected.msb[channel] = value;
    if (number == RegisteredLsb) selected.lsb[channel] = value;
    if (number == NonRegisteredLsb || number == NonRegisteredMsb) selected.msb[channel] = selected.lsb[channel] = 127;
    const bool choosesTuning = selected.lsb[channel] == TuningProgramParameter || selected.lsb[channel] == TuningBankParameter;
    if (number == DataEntry && selected.msb[channel] == 0 && choosesTuning) file.selectsTuningPrograms = true;
}

int readTrack(const ByteCursor& body, MidiFile& file, MidiError& error) {
    MidiTrack& track = file.tracks.emplace_back();
    track.eventsBegin = body.position;
    track.eventsEnd = body.end;
    TrackReading reading = startTrackReading(file.bytes, track);
    TrackEvent event;
    ParameterSelection selected;
    selected.msb.fill(127);
    selected.lsb.fill(127);
    int read = 0;
    while ((read = readTrackEvent(reading, event, error)) > 0) {
        noteEvent(event, file, track);
        noteTuningChoice(event, selected, file);
    }
    if (read < 0) return -1;
    if (!reading.ended) addWarning(file, MidiWarningKind::NoEndOfTrack, body.end, file.tracks.size());
    return reading.cutShort ? 1 : 0;
}

// A track chunk longer than the file, read as far as the file goes: kept when the file ends
// inside a sysex event, a tuning dump as like as not; otherwise the chunk's fault stands.
int readCutTrack(ByteCursor& cursor, MidiFile& file, MidiError& error) {
    const MidiError chunkFault = error;
    ByteCursor body;
    enterBlock(cursor, cursor.remaining(), body);
    const std::vector<MidiWarning> warnings = file.warnings;
    if (readTrack(body, file, error) == 1) return 0;
    file.tracks.pop_back();
    file.warnings = warnings;
    error = chunkFault;
    return -1;
}

// After the tracks announced, what is not a whole chunk is trailing bytes, and ignored as such;
// a track chunk cut short there is dropped with a warning.
bool chunkFollows(const ByteCursor& cursor, MidiFile& file) {
    if (cursor.remaining() < 8) return false;
    ByteCursor look = cursor;
    std::uint32_t length = 0;
    skipBytes(look, 4);
    readU32be(look, length);
    if (length <= look.remaining()) return true;
    if (tagIs(cursor, cursor.position, "MTrk")) {
        addWarning(file, MidiWarningKind::TrackChunkCut, cursor.position, length, look.remaining());
    }
    return false;
}

// Every track chunk in file order, other chunks skipped; format 2 keeps its first sequence only.
// Fewer than 8 bytes make no chunk header, whatever the header announced: they are passed over.
int readTracks(ByteCursor& cursor, std::uint16_t announced, MidiFile& file, MidiError& error) {
    const std::size_t wanted = file.format == 2 ? 1 : MaxTracks;
    std::uint64_t found = 0;
    while (cursor.remaining() >= 8 &&
           ((found < announced && file.tracks.size() < wanted) || chunkFollows(cursor, file))) {
        ByteCursor body;
        std::size_t tagStart = 0;
        if (readChunk(cursor, false, tagStart, body, error) != 0) {
            const bool cutTrack = error.fault == MidiFault::ChunkPastEnd && tagIs(cursor, tagStart, "MTrk") &&
                                  file.tracks.size() < wanted;
            if (!cutTrack || readCutTrack(cursor, file, error) != 0) return -1;
            ++found;
            break;
        }
        if (!tagIs(cursor, tagStart, "MTrk")) continue;
        if (file.tracks.size() < wanted && readTrack(body, file, error) < 0) return -1;
        ++found;
    }
    if (file.format == 2 && found > 1) {
        file.warnings.insert(file.warnings.begin(), {MidiWarningKind::FirstSequenceOnly, 0, found, 0, 1});
    }
    if (found != announced) addWarning(file, MidiWarningKind::TrackCountDiffers, cursor.position, announced, found);
    if (file.format != 2 && found > MaxTracks) addWarning(file, MidiWarningKind::TracksPastLimit, 0, found);
    return 0;
}

}  // namespace

bool beginsAsMidiFile(std::span<const std::uint8_t> bytes) {
    const ByteCursor cursor = cursorOver(bytes);
    return tagIs(cursor, 0, "MThd") || (tagIs(cursor, 0, "RIFF") && tagIs(cursor, 8, "RMID"));
}

int readMidiFile(std::span<const std::uint8_t> bytes, MidiFile& file, MidiError& error) {
    file = MidiFile{};
    file.bytes = bytes;
    ByteCursor cursor = cursorOver(bytes);
    if (tagIs(cursor, 0, "RIFF") && tagIs(cursor, 8, "WAVE")) return fail(error, MidiFault::WavFile, 0);
    if (!tagIs(cursor, 0, "MThd") && startsWithThreeNumbers(bytes)) return fail(error, MidiFault::NoteListText, 0);
    if (tagIs(cursor, 0, "RIFF") && unwrapRiff(cursor, error) != 0) return -1;
    std::uint16_t announced = 0;
    if (readHeader(cursor, file, announced, error) != 0) return -1;
    return readTracks(cursor, announced, file, error);
}
