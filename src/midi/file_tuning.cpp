// Pitch bends with their ranges, and the MIDI Tuning Standard's messages: bulk dumps, single-note
// changes and scale/octave tuning, each checked against its form before it tunes anything.
#include "midi/file_tuning.h"

#include <optional>

#include "midi/byte_cursor.h"
#include "midi/midi_bytes.h"
#include "midi/mts_messages.h"

namespace {

constexpr std::size_t FormAt = 3;  // 7E or 7F, device, 08, the form
constexpr std::size_t KeyBytes = 3;    // semitone, fraction MSB, fraction LSB
constexpr std::size_t ChangeBytes = 4;  // key, then its frequency as above

void warn(FileTuning& tuning, TuningMessageFault fault, std::size_t offset) {
    for (TuningMessageWarning& warning : tuning.warnings) {
        if (warning.fault == fault) {
            ++warning.count;
            return;
        }
    }
    tuning.warnings.push_back({fault, offset, 1});
}

std::uint16_t programKey(const FileTuning& tuning, std::uint8_t bank, std::uint8_t program) {
    return tuning.bySelection ? static_cast<std::uint16_t>(bank * 128 + program) : 0;
}

// A key's frequency as semitone and a 14-bit fraction of a semitone; 7F 7F 7F changes nothing.
void tuneKey(KeyTuning& table, std::size_t key, std::span<const std::uint8_t> frequency) {
    const std::optional<double> cents = centsOfMtsFrequency({frequency[0], frequency[1], frequency[2]});
    if (!cents) return;
    table.cents[key] = *cents;
    table.set[key] = true;
}

// Twelve offsets in cents, one byte each (0x40 is 0) or two (0x2000 is 0, 100/8192 cents a step).
std::array<double, 12> scaleOffsets(std::span<const std::uint8_t> data, bool twoBytes) {
    std::array<double, 12> cents{};
    for (std::size_t p = 0; p < cents.size(); ++p) {
        cents[p] = twoBytes ? static_cast<double>((std::int32_t{data[2 * p]} << 7 | data[2 * p + 1]) - BendCentre) * 100.0 / 8192.0
                            : static_cast<double>(std::int32_t{data[p]} - 64);
    }
    return cents;
}

// The length a form needs before its end byte, read from what it holds; 0 for a form that tunes nothing.
std::size_t formLength(std::span<const std::uint8_t> body) {
    const auto changes = [&](std::size_t countAt) {
        return body.size() > countAt ? countAt + 1 + ChangeBytes * body[countAt] : countAt + 1;
    };
    switch (body[FormAt]) {
    case BulkDump: return FormAt + 2 + MtsNameBytes + 128 * KeyBytes + 1;
    case SingleNote: return changes(FormAt + 2);
    case KeyDumpInBank: return FormAt + 3 + MtsNameBytes + 128 * KeyBytes + 1;
    case ScaleDump1Byte: return FormAt + 3 + MtsNameBytes + 12 + 1;
    case ScaleDump2Byte: return FormAt + 3 + MtsNameBytes + 24 + 1;
    case SingleNoteInBank: return changes(FormAt + 3);
    case Scale1Byte: return FormAt + 4 + 12;
    case Scale2Byte: return FormAt + 4 + 24;
    default: return 0;
    }
}

// The dumps end in the XOR of every byte from the first after 0xF0, in seven bits.
bool checksumHolds(std::span<const std::uint8_t> body) {
    std::uint8_t sum = 0;
    for (std::size_t i = 0; i + 1 < body.size(); ++i) sum ^= body[i];
    return (sum & 0x7F) == body.back();
}

void tuneChannels(FileTuning& tuning, std::span<const std::uint8_t> body, bool twoBytes) {
    // Three bytes of channel bits: 15 and 16, then 8 to 14, then 1 to 7.
    const std::uint32_t mask = std::uint32_t{body[FormAt + 1]} << 14 | std::uint32_t{body[FormAt + 2]} << 7 | body[FormAt + 3];
    const std::array<double, 12> cents = scaleOffsets(body.subspan(FormAt + 4), twoBytes);
    for (int c = 0; c < MidiChannels; ++c) {
        if ((mask >> c & 1u) == 0) continue;
        tuning.channels[static_cast<std::size_t>(c)].scaleTuned = true;
        tuning.channels[static_cast<std::size_t>(c)].scaleCents = cents;
    }
}

void applyForm(FileTuning& tuning, std::span<const std::uint8_t> body) {
    const std::uint8_t form = body[FormAt];
    const bool inBank = form == KeyDumpInBank || form == ScaleDump1Byte || form == ScaleDump2Byte || form == SingleNoteInBank;
    const std::uint8_t bank = inBank ? body[FormAt + 1] : 0;
    const std::size_t programAt = FormAt + (inBank ? 2 : 1);
    if (form == Scale1Byte || form == Scale2Byte) {
        tuneChannels(tuning, body, form == Scale2Byte);
        return;
    }
    KeyTuning& table = tuning.programs[programKey(tuning, bank, body[programAt])];
    if (form == SingleNote || form == SingleNoteInBank) {
        for (std::size_t at = programAt + 2; at + ChangeBytes <= body.size(); at += ChangeBytes) {
            tuneKey(table, body[at], body.subspan(at + 1, KeyBytes));
        }
        return;
    }
    const std::size_t dataAt = programAt + 1 + MtsNameBytes;
    if (form == BulkDump || form == KeyDumpInBank) {
        for (std::size_t key = 0; key < 128; ++key) tuneKey(table, key, body.subspan(dataAt + KeyBytes * key, KeyBytes));
        return;
    }
    const std::array<double, 12> cents = scaleOffsets(body.subspan(dataAt), form == ScaleDump2Byte);
    for (std::size_t key = 0; key < 128; ++key) {
        table.cents[key] = static_cast<double>(key) * 100.0 + cents[key % 12];
        table.set[key] = true;
    }
}

bool isDump(std::uint8_t form) {
    return form == BulkDump || form == KeyDumpInBank || form == ScaleDump1Byte || form == ScaleDump2Byte;
}

}  // namespace

FileTuning startFileTuning(const MidiFile& file) {
    FileTuning tuning;
    tuning.bytes = file.bytes;
    tuning.bySelection = file.selectsTuningPrograms;
    return tuning;
}

void applyPitchBend(FileTuning& tuning, std::uint8_t channel, std::uint32_t value) {
    tuning.channels[channel].bend = static_cast<std::int32_t>(value) - BendCentre;
}

void applyController(FileTuning& tuning, std::uint8_t channel, std::uint8_t number, std::uint8_t value) {
    ChannelTuning& c = tuning.channels[channel];
    const bool registered = c.parameterMsb == 0;
    switch (number) {
    case RegisteredMsb: c.parameterMsb = value; break;
    case RegisteredLsb: c.parameterLsb = value; break;
    case NonRegisteredMsb:
    case NonRegisteredLsb: c.parameterMsb = c.parameterLsb = 127; break;  // data entry goes elsewhere now
    case ResetAllControllers:
        c.bend = 0;
        c.parameterMsb = c.parameterLsb = 127;
        break;
    case DataEntry:
        if (!registered) break;
        if (c.parameterLsb == BendRangeParameter) {
            c.bendSemitones = value;
            c.bendCents = 0;  // a new range in semitones, until its cents follow
        }
        if (c.parameterLsb == TuningProgramParameter) c.tuningProgram = value;
        if (c.parameterLsb == TuningBankParameter) c.tuningBank = value;
        break;
    case DataEntryFine:
        if (registered && c.parameterLsb == BendRangeParameter) c.bendCents = value;
        break;
    default: break;
    }
}

void applyTuningMessage(FileTuning& tuning, std::size_t offset) {
    ByteCursor cursor = cursorOver(tuning.bytes);
    ByteCursor message;
    std::uint32_t length = 0;
    cursor.position = offset + 1;  // past 0xF0; the reader checked the event's length before
    if (readVarLen(cursor, length) != VarLenResult::Read || !enterBlock(cursor, length, message)) {
        warn(tuning, TuningMessageFault::CutShort, offset);
        return;
    }
    std::span<const std::uint8_t> body = message.bytes.subspan(message.position, message.end - message.position);
    // A message whose last byte is not 0xF7 is cut short, or continued in packets this reader does not join.
    if (body.empty() || body.back() != SysexEnd) {
        warn(tuning, TuningMessageFault::CutShort, offset);
        return;
    }
    body = body.first(body.size() - 1);
    for (const std::uint8_t byte : body) {
        if (byte >= 0x80) {
            warn(tuning, TuningMessageFault::Malformed, offset);
            return;
        }
    }
    if (body.size() <= FormAt) {
        warn(tuning, TuningMessageFault::CutShort, offset);
        return;
    }
    const std::size_t needed = formLength(body);
    if (needed == 0) return;
    if (body.size() != needed) {
        warn(tuning, body.size() < needed ? TuningMessageFault::CutShort : TuningMessageFault::Malformed, offset);
        return;
    }
    if (isDump(body[FormAt]) && !checksumHolds(body)) {
        warn(tuning, TuningMessageFault::ChecksumDiffers, offset);
        return;
    }
    applyForm(tuning, body);
}

double bendCents(const FileTuning& tuning, std::uint8_t channel) {
    const ChannelTuning& c = tuning.channels[channel];
    const std::int32_t rangeCents = c.bendSemitones * 100 + c.bendCents;
    return static_cast<double>(c.bend * rangeCents) / 8192.0;
}

bool fileTunedCents(const FileTuning& tuning, std::uint8_t channel, std::uint8_t key, double& cents) {
    const ChannelTuning& c = tuning.channels[channel];
    const auto found = tuning.programs.find(programKey(tuning, c.tuningBank, c.tuningProgram));
    if (found != tuning.programs.end() && found->second.set[key]) {
        cents = found->second.cents[key];
        return true;
    }
    if (!c.scaleTuned) return false;
    cents = static_cast<double>(key) * 100.0 + c.scaleCents[key % 12];
    return true;
}
