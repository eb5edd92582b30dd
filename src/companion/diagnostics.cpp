// Every diagnostic of the companion, as one line each on standard error.
#include <bit>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "companion/console.h"
#include "messages/diagnostic_line.h"
#include "notes/note_list_contract.h"
#include "scala/scala.h"

namespace {

// Arguments, in this order: path, byte offset, value, other; a format takes as many as it needs.
// Where value and other count bytes, they come as texts: "1 byte", and "12 bytes remain".
inline constexpr std::array<const char*, MidiFaultCount> MidiFaultFormats{{
    "%s: byte %zu: not a MIDI file (no \"MThd\" header)",
    "%s: this is a WAV file, not MIDI",
    "%s: this looks like a note list: give it to velkaresonyth",
    "%s: byte %zu: a RIFF MIDI file without a \"data\" chunk",
    "%s: byte %zu: a chunk of %s, but only %s",
    "%s: byte %zu: the file ends inside a chunk header",
    "%s: byte %zu: a header chunk of %s, 6 are needed",
    "%s: byte %zu: format %llu, but only formats 0, 1 and 2 exist",
    "%s: byte %zu: a time division of 0 ticks",
    "%s: byte %zu: %llu frames per second, not 24, 25, 29.97 or 30",
    "%s: byte %zu: a variable-length number of more than 4 bytes",
    "%s: byte %zu: an event runs past the end of its track",
    "%s: byte %zu: data byte 0x%02llX with no status byte before it",
    "%s: byte %zu: status byte 0x%02llX does not belong in a MIDI file",
    "%s: byte %zu: data byte 0x%02llX has its high bit set",
}};
static_assert(static_cast<std::size_t>(MidiFault::HighDataByte) + 1 == MidiFaultCount);

// Arguments, in this order: option, value; a word or value the user gave is quoted.
inline constexpr std::array<const char*, UsageFaultCount> UsageFaultFormats{{
    "unknown option %s (see --help)",
    "%s needs a value (see --help)",
    "%s %s: not a list of track numbers from 1, such as 1,3-5",
    "%s %s: not a list of channels from 1 to 16, such as 1,3-5",
    "%s %s: not tracks as t2,3 nor channels as c2",
    "%s %s: not a time in seconds or m:ss.s",
    "%s %s: not a whole number from -127 to 127",
    "%s %s: not a whole number of notes from 1 to 1048576",
    "no MIDI file given (see --help)",
    "%s: one MIDI file at a time",
    "%s must come after --from",
    "%s needs --scl",
    "%s %s: no such track in the file",
    "%s %s: not a temperament code, a name of the library nor a .scl file (velkaresonyth-midi --temperament list "
    "lists them)",
    "%s and --temperament both choose the temperament: give one of them",
    "%s %s: not a key, a letter A to G alone or followed by b or #",
    "%s %s: not a pitch standard of %s Hz",
    "%s needs --temperament",
    "%s needs --scl, or --temperament with a .scl file",
    "%s %s: not bends nor mts",
    "%s writes a MIDI file: give -o FILE",
    "%s is not taken with --retune, which keeps every note of the file as it is",
    "%s %s: not a file ending in %s",
}};
static_assert(static_cast<std::size_t>(UsageFault::BadExport) + 1 == UsageFaultCount);

// Why notes were dropped; a "%llu" stands for the limit beside it.
struct DropReasonText {
    const char* format;
    unsigned long long limit;
};

inline constexpr std::array<DropReasonText, DropReasonCount> DropReasonTexts{{
    {"not in --tracks or --channels", 0},
    {"on channel 10, the drums (--drums keeps them)", 0},
    {"outside --from and --to", 0},
    {"shorter than 1 ms", 0},
    {"ending after %llu ms, past what a note list holds", LargestRoundedNoteEndMs},
    {"moved by --transpose outside keys 0 to 127", 0},
    {"on keys the keyboard mapping leaves unmapped", 0},
    {"retuned below %llu cents, which a note list reads as note numbers", static_cast<unsigned long long>(FirstCentsValue)},
    {"retuned to %llu cents or more", static_cast<unsigned long long>(CentsPrecisionLimit)},
    {"doubled at the same moment on its key and channel by a note of a track left out, which sounds for it", 0},
}};

std::string dropReason(std::size_t reason) {
    std::array<char, 128> text{};
    std::snprintf(text.data(), text.size(), dropReasonFormat(static_cast<DropReason>(reason)), DropReasonTexts[reason].limit);
    return text.data();
}

constexpr std::size_t PathBytesShown = 200;
constexpr std::size_t ValueBytesShown = 40;
constexpr std::size_t TracksNamed = 10;  // in the advice, before the rest is summed up
constexpr double LargestPlainNumber = 1e12;  // beyond it a figure is written with an exponent

// Names and values come from the user or a file and must not reach a terminal as they are.
std::string quoted(std::string_view bytes, std::size_t maxBytes) { return quotedText(bytes, maxBytes); }

std::string quotedPath(const char* path) { return quoted(path == nullptr ? "" : path, PathBytesShown); }

// A figure with three decimals, or with an exponent when three decimals would take a line.
std::string shortNumber(double value) {
    std::array<char, 64> text{};
    const char* format = std::fabs(value) < LargestPlainNumber ? "%.3f" : "%.6e";
    std::snprintf(text.data(), text.size(), format, value);
    return text.data();
}

void vprintDiagnostic(const char* format, std::va_list arguments) { printDiagnosticV(ProgramName, format, arguments); }

// The same, for a format taken from one of the tables above.
void printFromTable(const char* format, ...) {
    std::va_list arguments;
    va_start(arguments, format);
    vprintDiagnostic(format, arguments);
    va_end(arguments);
}

const char* notes(std::uint64_t count) { return count == 1 ? "note" : "notes"; }
const char* times(std::uint64_t count) { return count == 1 ? "time" : "times"; }

std::string byteCount(std::uint64_t count) { return std::to_string(count) + (count == 1 ? " byte" : " bytes"); }
std::string bytesRemaining(std::uint64_t count) { return byteCount(count) + (count == 1 ? " remains" : " remain"); }

bool countsBytes(MidiFault fault) { return fault == MidiFault::ChunkPastEnd || fault == MidiFault::ShortHeader; }
const char* trackOrTracks(std::uint64_t count) { return count == 1 ? "track" : "tracks"; }

// "channel 1" or "channels 1, 10"
std::string channelList(std::uint32_t mask) {
    std::string text = std::popcount(mask) == 1 ? "channel " : "channels ";
    for (int c = 0, listed = 0; c < MidiChannels; ++c) {
        if ((mask >> c & 1u) == 0) continue;
        if (listed++ > 0) text += ", ";
        text += std::to_string(c + 1);
    }
    return text;
}

std::string tenthsOfSecond(std::uint64_t us) {
    const std::uint64_t tenths = us / 100000;
    std::array<char, 48> text{};
    std::snprintf(text.data(), text.size(), "%llu:%02llu.%llu", static_cast<unsigned long long>(tenths / 600),
                  static_cast<unsigned long long>(tenths / 10 % 60), static_cast<unsigned long long>(tenths % 10));
    return text.data();
}

void printKeyPitch(const Retuning& retuning, const char* name, int key) {
    double cents = 0.0;
    if (!retuneKey(retuning, key, cents)) {
        PrintDiagnostic("%s (key %d) is unmapped", name, key);
        return;
    }
    const double hz = centsToHz(cents);
    if (!std::isfinite(hz)) {
        PrintDiagnostic("%s (key %d) sounds at %s cents, too high for any frequency a number holds", name, key,
                        shortNumber(cents).c_str());
        return;
    }
    PrintDiagnostic("%s (key %d) sounds at %s cents, %s Hz", name, key, shortNumber(cents).c_str(),
                    shortNumber(hz).c_str());
}

// "track 1: 700, track 2: 700", the first ten by number, the others summed up after them.
std::string notesPerTrack(const std::vector<std::uint64_t>& perTrack) {
    std::string text;
    std::size_t named = 0;
    std::uint64_t otherTracks = 0;
    std::uint64_t otherNotes = 0;
    for (std::size_t t = 0; t < perTrack.size(); ++t) {
        if (perTrack[t] == 0) continue;
        if (named == TracksNamed) {
            ++otherTracks;
            otherNotes += perTrack[t];
            continue;
        }
        if (named++ > 0) text += ", ";
        text += "track " + std::to_string(t + 1) + ": " + std::to_string(perTrack[t]);
    }
    if (otherTracks > 0) {
        text += ", and " + std::to_string(otherNotes) + " in " + std::to_string(otherTracks) + " more " +
                (otherTracks == 1 ? "track" : "tracks");
    }
    return text;
}

bool noNotesBetween(const std::vector<std::uint64_t>& perTrack, int first, int last) {
    for (int t = first + 1; t < last; ++t) {
        if (perTrack[static_cast<std::size_t>(t)] != 0) return false;
    }
    return true;
}

// Up to ten tracks as they are, "1,3"; more as at most ten ranges, "1-300,302-1024", which still
// fit, being a part of them. Tracks without notes add nothing and may lie inside a range.
std::string trackList(const std::vector<int>& tracks, const std::vector<std::uint64_t>& perTrack) {
    std::vector<std::array<int, 2>> ranges;
    for (const int t : tracks) {
        const bool joins = tracks.size() > TracksNamed && !ranges.empty() && noNotesBetween(perTrack, ranges.back()[1], t);
        if (joins) {
            ranges.back()[1] = t;
        } else if (ranges.size() < TracksNamed) {
            ranges.push_back({t, t});
        } else {
            break;
        }
    }
    std::string text;
    for (const auto& [first, last] : ranges) {
        if (!text.empty()) text += ',';
        text += std::to_string(first + 1);
        if (last > first) text.append("-").append(std::to_string(last + 1));
    }
    return text;
}

}  // namespace

const char* midiFaultFormat(MidiFault fault) { return MidiFaultFormats[static_cast<std::size_t>(fault)]; }
const char* usageFaultFormat(UsageFault fault) { return UsageFaultFormats[static_cast<std::size_t>(fault)]; }
const char* dropReasonFormat(DropReason reason) { return DropReasonTexts[reason].format; }

std::string formatTime(std::uint64_t ms) {
    std::array<char, 48> text{};
    std::snprintf(text.data(), text.size(), "%llu:%02llu.%03llu", static_cast<unsigned long long>(ms / 60000),
                  static_cast<unsigned long long>(ms / 1000 % 60), static_cast<unsigned long long>(ms % 1000));
    return text.data();
}

void PrintDiagnostic(const char* format, ...) {
    std::va_list arguments;
    va_start(arguments, format);
    vprintDiagnostic(format, arguments);
    va_end(arguments);
}

std::string usageErrorText(const UsageError& error) {
    const bool wordGiven = error.fault == UsageFault::UnknownOption || error.fault == UsageFault::SecondInput;
    const std::string option = wordGiven ? quoted(error.option, PathBytesShown) : error.option;
    const std::string value = error.fault == UsageFault::TrackNotInFile ? error.value : quoted(error.value, ValueBytesShown);
    std::array<char, 2048> text{};  // room for a quoted word and value, each escaped at four bytes a byte
    std::snprintf(text.data(), text.size(), usageFaultFormat(error.fault), option.c_str(),
                  value.c_str(), usageFaultValues(error.fault).c_str());
    return text.data();
}

void PrintUsageError(const UsageError& error, std::size_t trackCount) {
    PrintDiagnostic("%s", usageErrorText(error).c_str());
    if (error.fault == UsageFault::TrackNotInFile) {
        PrintDiagnostic("the file has %zu %s (see --list)", trackCount, trackOrTracks(trackCount));
    }
}

void PrintInputError(const char* path, InputResult result, int errorNumber, std::size_t maxBytes) {
    if (result == InputResult::TooLarge) {
        PrintDiagnostic("%s: larger than %zu MiB, too large to read", quotedPath(path).c_str(), maxBytes >> 20);
        return;
    }
    PrintDiagnostic("%s: %s", quotedPath(path).c_str(), std::strerror(errorNumber));
}

// Made in place: it is said when nothing more may be allocated.
void PrintNoMemory(const char* inputPath) {
    if (inputPath == nullptr) {
        printDiagnosticLine(ProgramName, "not enough memory");
        return;
    }
    static constexpr std::string_view Saying = "not enough memory to convert ";
    std::array<char, Saying.size() + 4 * PathBytesShown + 8> text{};
    Saying.copy(text.data(), Saying.size());
    const std::size_t quoted =
        quoteInto(inputPath, PathBytesShown, text.data() + Saying.size(), text.size() - Saying.size());
    printDiagnosticLine(ProgramName, {text.data(), Saying.size() + quoted});
}

void PrintMidiError(const char* path, const MidiError& error) {
    const char* format = midiFaultFormat(error.fault);
    if (countsBytes(error.fault)) {
        printFromTable(format, quotedPath(path).c_str(), error.offset, byteCount(error.value).c_str(),
                       bytesRemaining(error.other).c_str());
        return;
    }
    printFromTable(format, quotedPath(path).c_str(), error.offset, static_cast<unsigned long long>(error.value),
                   static_cast<unsigned long long>(error.other));
}

void PrintMidiWarnings(const char* path, const MidiFile& file) {
    const std::string name = quotedPath(path);
    for (const MidiWarning& w : file.warnings) {
        const auto count = static_cast<unsigned long long>(w.count);
        const auto value = static_cast<unsigned long long>(w.value);
        switch (w.kind) {
            case MidiWarningKind::FirstSequenceOnly:
                PrintDiagnostic("%s: format 2 with %llu sequences: only the first is taken", name.c_str(), value);
                break;
            case MidiWarningKind::TrackCountDiffers:
                PrintDiagnostic("%s: %llu %s announced, the file holds %llu", name.c_str(), value, trackOrTracks(value),
                                static_cast<unsigned long long>(w.other));
                break;
            case MidiWarningKind::TracksPastLimit:
                PrintDiagnostic("%s: %llu track chunks: only the first %zu are read", name.c_str(), value, MaxTracks);
                break;
            case MidiWarningKind::NoEndOfTrack:
                PrintDiagnostic("%s: track %llu has no End of Track event (%llu %s in all)", name.c_str(), value,
                                count, trackOrTracks(count));
                break;
            case MidiWarningKind::RunningStatusAfterMeta:
                PrintDiagnostic("%s: byte %zu: running status after a meta or sysex event, taken as the status "
                                "before it (%llu %s)", name.c_str(), w.offset, count, times(count));
                break;
            case MidiWarningKind::TempoZero:
                PrintDiagnostic("%s: byte %zu: a tempo of 0 microseconds per quarter note, ignored (%llu %s)",
                                name.c_str(), w.offset, count, times(count));
                break;
            case MidiWarningKind::TempoUnderSmpte:
                PrintDiagnostic("%s: %llu tempo %s ignored: the file is timed in SMPTE frames", name.c_str(), count,
                                count == 1 ? "event" : "events");
                break;
            case MidiWarningKind::TrackChunkCut:
                PrintDiagnostic("%s: byte %zu: a track chunk after those announced runs past the end of the file "
                                "(a chunk of %s, but only %s), and is dropped", name.c_str(), w.offset,
                                byteCount(w.value).c_str(), bytesRemaining(w.other).c_str());
                break;
            case MidiWarningKind::PitchBend:
                PrintDiagnostic("%s: %llu pitch-bend %s not applied: notes sound at their keys' pitch", name.c_str(),
                                count, count == 1 ? "event" : "events");
                break;
        }
    }
}

void PrintScalaError(const char* path, const ScalaError& error) { PrintDiagnostic("%s", describeScalaError(path, error).c_str()); }

void PrintPairingWarnings(const Pairing& pairing, std::uint64_t endUs) {
    if (pairing.orphanNoteOffs > 0) {
        PrintDiagnostic("ignored %llu %s with no note of %s sounding",
                        static_cast<unsigned long long>(pairing.orphanNoteOffs),
                        pairing.orphanNoteOffs == 1 ? "note-off" : "note-offs",
                        pairing.orphanNoteOffs == 1 ? "its own" : "theirs");
    }
    if (pairing.stillSounding > 0) {
        PrintDiagnostic("%llu %s still sounding at the end of the file, ended at its last event, %s",
                        static_cast<unsigned long long>(pairing.stillSounding), notes(pairing.stillSounding),
                        formatTime((endUs + 500) / 1000).c_str());
    }
    if (pairing.pedalPresses > 0) {
        PrintDiagnostic("the sustain pedal, pressed %llu %s on %s, is ignored (--pedal holds notes "
                        "while it is down)", static_cast<unsigned long long>(pairing.pedalPresses),
                        times(pairing.pedalPresses), channelList(pairing.pedalChannels).c_str());
    }
}

void PrintReferencePitches(const Retuning& retuning) {
    printKeyPitch(retuning, "C4", 60);
    printKeyPitch(retuning, "A4", 69);
}

void PrintKeyPitches(const KeyPitches& pitches) {
    for (const auto& [name, key] : {std::pair{"C4", 60}, std::pair{"A4", 69}}) {
        const double cents = pitches[static_cast<std::size_t>(key)];
        if (std::isnan(cents)) {
            PrintDiagnostic("%s (key %d) is unmapped", name, key);
            continue;
        }
        PrintDiagnostic("%s (key %d) sounds at %s cents, %s Hz", name, key, shortNumber(cents).c_str(),
                        shortNumber(centsToHz(cents, 440.0f)).c_str());
    }
}

void PrintMappingOverrides(const Options& options, const ChosenTuning& tuning) {
    if (!mappingFromFile(tuning)) return;
    if (options.keyGiven) PrintDiagnostic("--key changes nothing: the keyboard mapping of --kbm lays the scale on the keys");
    if (options.pitchStandardGiven) {
        PrintDiagnostic("--pitch-standard changes nothing: the keyboard mapping of --kbm gives the reference frequency");
    }
}

void PrintTuningWritten(const ChosenTuning& tuning, const std::vector<std::string>& paths) {
    std::string files;
    for (std::size_t i = 0; i < paths.size(); ++i) files += (i > 0 ? " and " : "") + quotedPath(paths[i].c_str());
    PrintDiagnostic("%s written to %s", temperamentNameOf(tuning.choice).c_str(), files.c_str());
}

void PrintBendRetuning(const BendRetuning& retuning, const ChosenTuning& tuning, const char* path) {
    constexpr std::size_t MomentsNamed = 10;
    for (std::size_t i = 0; i < retuning.crowded.size() && i < MomentsNamed; ++i) {
        const CrowdedMoment& moment = retuning.crowded[i];
        PrintDiagnostic("at %s more notes of different bends sound than the %d channels hold: %u %s the bend of a "
                        "channel already sounding, up to %.3f cents from %s",
                        formatTime((moment.timeUs + 500) / 1000).c_str(), RetuningChannels, moment.notes,
                        moment.notes == 1 ? "note takes" : "notes take", moment.centsOff,
                        moment.notes == 1 ? "its pitch" : "their pitches");
    }
    if (retuning.crowded.size() > MomentsNamed) {
        PrintDiagnostic("and %zu more such moments", retuning.crowded.size() - MomentsNamed);
    }
    const auto count = [](std::uint64_t n) { return static_cast<unsigned long long>(n); };
    if (retuning.movedKeys > 0) {
        PrintDiagnostic("%llu %s more than the bend range of %g cents from %s keys: sounded from a nearer key",
                        count(retuning.movedKeys), retuning.movedKeys == 1 ? "note lies" : "notes lie",
                        RetuningBendRangeCents, retuning.movedKeys == 1 ? "its" : "their");
    }
    if (retuning.outOfReach > 0) {
        PrintDiagnostic("%llu %s beyond the reach of any key and bend: sounded at the end of the bend range",
                        count(retuning.outOfReach), notes(retuning.outOfReach));
    }
    if (retuning.unmappedNotes > 0) {
        PrintDiagnostic("%llu %s on keys the keyboard mapping leaves unmapped, sounded in equal temperament",
                        count(retuning.unmappedNotes), notes(retuning.unmappedNotes));
    }
    PrintDiagnostic("%llu %s retuned into %s by pitch bend%s%s, written to %s", count(retuning.retunedNotes),
                    notes(retuning.retunedNotes), temperamentNameOf(tuning.choice).c_str(),
                    retuning.channelsUsed == 0 ? "" : " on ", retuning.channelsUsed == 0 ? "" : channelList(retuning.channelsUsed).c_str(),
                    quotedPath(path).c_str());
}

void PrintMtsRetuning(const MtsRetuning& retuning, const ChosenTuning& tuning, const char* path) {
    if (!retuning.scaleOctave) {
        PrintDiagnostic("no scale/octave tuning written, only the bulk dump: the temperament is not the same in every "
                        "octave, or lies more than 100 cents from equal temperament");
    }
    if (retuning.keysLeft > 0) {
        PrintDiagnostic("%d %s unmapped or outside the bulk dump's range %s as %s", retuning.keysLeft,
                        retuning.keysLeft == 1 ? "key" : "keys", retuning.keysLeft == 1 ? "stays" : "stay",
                        retuning.keysLeft == 1 ? "it is" : "they are");
    }
    PrintDiagnostic("%s set by the MIDI Tuning Standard's %s at the start, written to %s",
                    temperamentNameOf(tuning.choice).c_str(),
                    retuning.scaleOctave ? "bulk dump and scale/octave tuning" : "bulk dump", quotedPath(path).c_str());
}

void PrintLimitAdvice(const SelectedNotes& selected, const LimitAdvice& advice, std::size_t capacity) {
    PrintDiagnostic("%llu notes, more than the %zu a note list holds (%s)", static_cast<unsigned long long>(selected.total),
                    capacity, notesPerTrack(selected.perTrack).c_str());
    PrintDiagnostic("note %zu starts at %s", capacity + 1, formatTime(advice.firstLeftOutMs).c_str());
    std::string ways;
    if (advice.suggestTo) ways += "--to " + tenthsOfSecond(advice.toUs) + ", ";
    if (!advice.fittingTracks.empty()) ways += "--tracks " + trackList(advice.fittingTracks, selected.perTrack) + ", ";
    if (selected.total <= LargestNoteCapacity) {
        ways += "--max-notes " + std::to_string(selected.total) + " (here and for velkaresonyth), ";
    }
    PrintDiagnostic("to make it fit, try %s or --truncate", ways.substr(0, ways.size() - 2).c_str());
}

void PrintTruncation(std::uint64_t total, std::uint32_t firstLeftOutMs, std::size_t capacity) {
    PrintDiagnostic("kept the first %zu of %llu notes; the rest, from %s on, are left out", capacity,
                    static_cast<unsigned long long>(total), formatTime(firstLeftOutMs).c_str());
}

void PrintSummary(const SelectedNotes& selected) {
    std::uint32_t channels = 0;
    std::uint64_t endMs = 0;
    bool stereo = false;
    for (const OutputNote& note : selected.notes) {
        channels |= 1u << note.channel;
        endMs = std::max<std::uint64_t>(endMs, std::uint64_t{note.onsetMs} + note.durationMs);
        stereo = stereo || note.right;
    }
    if (selected.notes.empty()) PrintDiagnostic("no notes to write");
    for (std::size_t r = 0; r < DropReasonCount; ++r) {
        if (selected.dropped[r] == 0) continue;
        PrintDiagnostic("%llu %s dropped: %s", static_cast<unsigned long long>(selected.dropped[r]),
                        notes(selected.dropped[r]), dropReason(r).c_str());
    }
    if (selected.doubled > 0) {
        const bool one = selected.doubled == 1;
        PrintDiagnostic("%llu %s (the same key struck twice at one moment on one channel): "
                        "one note sounds for both, and nothing is lost from the sound",
                        static_cast<unsigned long long>(selected.doubled),
                        one ? "note doubles another" : "notes double others");
    }
    if (selected.drumKeys > 0) {
        PrintDiagnostic("%llu %s of channel 10 kept: a drum key sounds as the pitch of its key number",
                        static_cast<unsigned long long>(selected.drumKeys), notes(selected.drumKeys));
    }
    if (selected.keyZeroKeptLeft > 0) {
        PrintDiagnostic("%llu %s on key 0 kept on the left channel (-0 reads as 0)",
                        static_cast<unsigned long long>(selected.keyZeroKeptLeft), notes(selected.keyZeroKeptLeft));
    }
    if (selected.notes.empty()) return;
    PrintDiagnostic("%zu %s written, %s long to the end of the last note, from %s%s", selected.notes.size(),
                    notes(selected.notes.size()),
                    formatTime(endMs).c_str(), channelList(channels).c_str(), stereo ? ", in stereo" : "");
}

void PrintWriteError(const char* path, const WriteFailure& failure) {
    const std::string target = path == nullptr ? "standard output" : quotedPath(path);
    switch (failure.fault) {
    case WriteFault::IsTheInput:
        PrintDiagnostic("cannot write %s: it is the input file %s", target.c_str(), quotedPath(failure.input.c_str()).c_str());
        return;
    case WriteFault::DirectoryNotWritable:
        PrintDiagnostic("cannot write %s: the directory %s is not writable: %s", target.c_str(),
                        quotedPath(failure.directory.c_str()).c_str(), std::strerror(failure.error));
        return;
    case WriteFault::System: break;
    }
    PrintDiagnostic("cannot write %s: %s", target.c_str(), std::strerror(failure.error));
}
