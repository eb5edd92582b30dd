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


// Arguments, in this order: option, value; a word or value the user gave is quoted.
inline constexpr std::array<const char*, UsageFaultCount> UsageFaultFormats{{
    "unknown option %s (see --help)",
    "%s needs a value (see --help)",
    ChoiceFaultFormats[static_cast<std::size_t>(ChoiceFault::BadTrackList)],
    ChoiceFaultFormats[static_cast<std::size_t>(ChoiceFault::BadChannelList)],
    ChoiceFaultFormats[static_cast<std::size_t>(ChoiceFault::BadRightList)],
    ChoiceFaultFormats[static_cast<std::size_t>(ChoiceFault::BadTime)],
    ChoiceFaultFormats[static_cast<std::size_t>(ChoiceFault::BadTranspose)],
    "%s %s: not a whole number of notes from 1 to 1048576",
    "no MIDI file given (see --help)",
    "%s: one MIDI file at a time",
    ChoiceFaultFormats[static_cast<std::size_t>(ChoiceFault::EmptyWindow)],
    "%s needs --scl",
    ChoiceFaultFormats[static_cast<std::size_t>(ChoiceFault::TrackNotInFile)],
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
    ChoiceFaultFormats[static_cast<std::size_t>(ChoiceFault::BadOnOff)],
}};
// The table is indexed by the fault's value, so its texts must stand in UsageFault's order. Were
// the count raised past BadOnOff without a text, the last entry would be a null format; this stops
// the build instead. It checks the count, not the order.
static_assert(static_cast<std::size_t>(UsageFault::BadOnOff) + 1 == UsageFaultCount);

constexpr std::size_t ValueBytesShown = 40;
constexpr double LargestPlainNumber = 1e12;  // beyond it a figure is written with an exponent

// Names and values come from the user or a file and must not reach a terminal as they are.
std::string quoted(std::string_view bytes, std::size_t maxBytes) { return quotedText(bytes, maxBytes); }


// A figure with three decimals, or with an exponent when three decimals would take a line.
std::string shortNumber(double value) {
    std::array<char, 64> text{};
    // 701.955 prints as "701.955" and 2.5e13 as "2.500000e+13". Infinity and NaN fail the
    // comparison and take the second format, and either form fits well within the 64 bytes.
    const char* format = std::fabs(value) < LargestPlainNumber ? "%.3f" : "%.6e";
    std::snprintf(text.data(), text.size(), format, value);
    return text.data();
}

// Takes an argument list already started; PrintDiagnostic starts it and ends it.
void vprintDiagnostic(const char* format, std::va_list arguments) { printDiagnosticV(ProgramName, format, arguments); }

// Works the key's pitch out through the retuning, and gives an unmapped key or an overflowing
// frequency a line of its own in place of a figure.
void printKeyPitch(const Retuning& retuning, const char* name, int key) {
    double cents = 0.0;
    if (!retuneKey(retuning, key, cents)) {
        PrintDiagnostic("%s (key %d) is unmapped", name, key);
        return;
    }
    const double hz = centsToHz(cents);
    // Hz double with every 1200 cents, so a scale with huge steps can pass the largest finite
    // number while its cents still print.
    if (!std::isfinite(hz)) {
        PrintDiagnostic("%s (key %d) sounds at %s cents, too high for any frequency a number holds", name, key,
                        shortNumber(cents).c_str());
        return;
    }
    PrintDiagnostic("%s (key %d) sounds at %s cents, %s Hz", name, key, shortNumber(cents).c_str(),
                    shortNumber(hz).c_str());
}

// The lines can hold names from the user or a file, so each goes in as an argument; used as the
// format itself, a percent sign in it would be read as a conversion.
void printLines(const std::vector<std::string>& lines) {
    for (const std::string& line : lines) PrintDiagnostic("%s", line.c_str());
}

}  // namespace

// The fault's value is the index, so it must lie below UsageFaultCount.
const char* usageFaultFormat(UsageFault fault) { return UsageFaultFormats[static_cast<std::size_t>(fault)]; }

// The declaration's format attribute has the compiler check the arguments against a literal
// format, so finished text belongs behind "%s".
void PrintDiagnostic(const char* format, ...) {
    std::va_list arguments;
    va_start(arguments, format);
    vprintDiagnostic(format, arguments);
    va_end(arguments);
}

std::string usageErrorText(const UsageError& error) {
    // In these two faults the option field holds a word the user typed, so it is quoted; in the
    // others it goes into the message as it stands.
    const bool wordGiven = error.fault == UsageFault::UnknownOption || error.fault == UsageFault::SecondInput;
    const std::string option = wordGiven ? quoted(error.option, PathBytesShown) : error.option;
    const std::string value = error.fault == UsageFault::TrackNotInFile ? error.value : quoted(error.value, ValueBytesShown);
    std::array<char, 2048> text{};  // room for a quoted word and value, each escaped at four bytes a byte
    // The arguments are always option, value and accepted values, in that order. A format that
    // uses fewer ignores the rest, as printf allows: with --key, "%s needs a value (see --help)"
    // reads only the first. A new format must keep this order.
    std::snprintf(text.data(), text.size(), usageFaultFormat(error.fault), option.c_str(),
                  value.c_str(), usageFaultValues(error.fault).c_str());
    return text.data();
}

// A missing track is answered with the file's track count and may take several lines, so it
// bypasses usageErrorText; for other faults trackCount is unused.
void PrintUsageError(const UsageError& error, std::size_t trackCount) {
    if (error.fault == UsageFault::TrackNotInFile) {
        printLines(missingTrackLines(error.option, error.value, trackCount, "--list"));
        return;
    }
    PrintDiagnostic("%s", usageErrorText(error).c_str());
}

// maxBytes serves only the too-large case and errorNumber only the others. The number comes as a
// parameter because errno itself could change before strerror is reached, for instance while the
// path is quoted.
void PrintInputError(const char* path, InputResult result, int errorNumber, std::size_t maxBytes) {
    if (result == InputResult::TooLarge) {
        PrintDiagnostic("%s", tooLargeText(quotedPath(path), maxBytes).c_str());
        return;
    }
    PrintDiagnostic("%s: %s", quotedPath(path).c_str(), std::strerror(errorNumber));
}

// Made in place: it is said when nothing more may be allocated.
void PrintNoMemory(const char* inputPath) {
    // A null path means there is no file to name, so the plain sentence is said.
    if (inputPath == nullptr) {
        printDiagnosticLine(ProgramName, "not enough memory");
        return;
    }
    static constexpr std::string_view Saying = "not enough memory to convert ";
    // A fixed buffer on the stack, sized for the saying and a path whose every shown byte is
    // escaped to four, with eight bytes over.
    std::array<char, Saying.size() + 4 * PathBytesShown + 8> text{};
    // This copy adds no terminator, so the line is passed on below as a view with its exact
    // length.
    Saying.copy(text.data(), Saying.size());
    const std::size_t quoted =
        quoteInto(inputPath, PathBytesShown, text.data() + Saying.size(), text.size() - Saying.size());
    printDiagnosticLine(ProgramName, {text.data(), Saying.size() + quoted});
}

void PrintMidiError(const char* path, const MidiError& error) {
    PrintDiagnostic("%s", midiFaultText(quotedPath(path), error).c_str());
}

void PrintMidiWarnings(const char* path, const MidiFile& file, bool bendsFollowed) {
    printLines(midiWarningLines(quotedPath(path), file, bendsFollowed));
}

void PrintScalaError(const char* path, const ScalaError& error) { PrintDiagnostic("%s", describeScalaError(path, error).c_str()); }

void PrintPairingWarnings(const Pairing& pairing, std::uint64_t endUs) { printLines(pairingWarningLines(pairing, endUs)); }

// quiet silences only the notice about notes tuned by the file; the lines on unreadable tuning
// messages and on bends are printed regardless.
void PrintFileTuning(const char* path, const FileTuning& tuning, const SelectedNotes& selected, bool quiet) {
    printLines(tuningMessageLines(quotedPath(path), tuning));
    printLines(bendLines(selected, true));
    if (const std::string notice = fileTunedNotice(selected); !notice.empty() && !quiet) PrintDiagnostic("%s", notice.c_str());
}

// 60 and 69 are the MIDI numbers of C4 and A4.
void PrintReferencePitches(const Retuning& retuning) {
    printKeyPitch(retuning, "C4", 60);
    printKeyPitch(retuning, "A4", 69);
}

// Reads finished pitches from the table, where NaN stands for an unmapped key, instead of
// computing them from a retuning as PrintReferencePitches does.
void PrintKeyPitches(const KeyPitches& pitches) {
    for (const auto& [name, key] : {std::pair{"C4", 60}, std::pair{"A4", 69}}) {
        const double cents = pitches[static_cast<std::size_t>(key)];
        if (std::isnan(cents)) {
            PrintDiagnostic("%s (key %d) is unmapped", name, key);
            continue;
        }
        // The pitches already include the shift from the pitch standard to 440 Hz, so 440 is the
        // right base; the standard itself would count the shift twice. In equal temperament at 442
        // Hz, A4 stands at about 6907.851 cents, which gives 442 Hz back.
        PrintDiagnostic("%s (key %d) sounds at %s cents, %s Hz", name, key, shortNumber(cents).c_str(),
                        shortNumber(centsToHz(cents, 440.0f)).c_str());
    }
}

// Speaks only when the mapping came from a file, and then only of options the user gave, not of
// their defaults.
void PrintMappingOverrides(const Options& options, const ChosenTuning& tuning) {
    if (!mappingFromFile(tuning)) return;
    if (options.keyGiven) PrintDiagnostic("--key changes nothing: the keyboard mapping of --kbm lays the scale on the keys");
    if (options.pitchStandardGiven) {
        PrintDiagnostic("--pitch-standard changes nothing: the keyboard mapping of --kbm gives the reference frequency");
    }
}

void PrintTuningWritten(const ChosenTuning& tuning, const std::vector<std::string>& paths) {
    std::string files;
    // The joining word goes before each path but the first, so a single path stands alone.
    for (std::size_t i = 0; i < paths.size(); ++i) files += (i > 0 ? " and " : "") + quotedPath(paths[i].c_str());
    PrintDiagnostic("%s written to %s", temperamentNameOf(tuning.choice).c_str(), files.c_str());
}

// Reports the compromises first, each only when its count is above zero, and closes with the
// summary line, which is printed even when nothing was retuned.
void PrintBendRetuning(const BendRetuning& retuning, const ChosenTuning& tuning, const char* path) {
    // Caps the lines a crowded file can cause: with 13 moments, ten are described and the line
    // after the loop says "and 3 more such moments".
    constexpr std::size_t MomentsNamed = 10;
    for (std::size_t i = 0; i < retuning.crowded.size() && i < MomentsNamed; ++i) {
        const CrowdedMoment& moment = retuning.crowded[i];
        // Adding 500 before dividing rounds microseconds to the nearest millisecond: 1499 gives 1
        // and 1500 gives 2.
        PrintDiagnostic("at %s more notes of different bends sound than the %d channels hold: %u %s the bend of a "
                        "channel already sounding, up to %.3f cents from %s",
                        formatTime((moment.timeUs + 500) / 1000).c_str(), RetuningChannels, moment.notes,
                        moment.notes == 1 ? "note takes" : "notes take", moment.centsOff,
                        moment.notes == 1 ? "its pitch" : "their pitches");
    }
    if (retuning.crowded.size() > MomentsNamed) {
        PrintDiagnostic("and %zu more such moments", retuning.crowded.size() - MomentsNamed);
    }
    // %llu needs exactly unsigned long long, while std::uint64_t is unsigned long on some
    // platforms, so the counts are converted before they are passed.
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
    // With no channel used, both the " on " and the channel list become empty strings, so the
    // sentence still reads whole. The temporary strings behind the c_str() calls live until the
    // call has finished.
    PrintDiagnostic("%llu %s retuned into %s by pitch bend%s%s, written to %s", count(retuning.retunedNotes),
                    notes(retuning.retunedNotes), temperamentNameOf(tuning.choice).c_str(),
                    retuning.channelsUsed == 0 ? "" : " on ", retuning.channelsUsed == 0 ? "" : channelList(retuning.channelsUsed).c_str(),
                    quotedPath(path).c_str());
}

void PrintMtsRetuning(const MtsRetuning& retuning, const ChosenTuning& tuning, const char* path) {
    // A scale/octave message holds twelve offsets that repeat in every octave, so it cannot carry
    // a temperament whose octaves differ. The bulk dump gives keys their own pitches and is
    // reported in both cases.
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
    printLines(limitAdviceLines(selected, advice, capacity, {" (here and for velkaresonyth)", true}));
}

// The capacity is printed as the number of notes kept, so the sentence holds only when total is
// larger than it.
void PrintTruncation(std::uint64_t total, std::uint32_t firstLeftOutMs, std::size_t capacity) {
    PrintDiagnostic("kept the first %zu of %llu notes; the rest, from %s on, are left out", capacity,
                    static_cast<unsigned long long>(total), formatTime(firstLeftOutMs).c_str());
}

void PrintSummary(const SelectedNotes& selected, bool quiet) {
    std::uint32_t channels = 0;
    std::uint64_t endMs = 0;
    bool stereo = false;
    for (const OutputNote& note : selected.notes) {
        // One bit per channel: notes on channels 0 and 9 give 0x201. The channel must be below 32
        // for the shift to be defined.
        channels |= 1u << note.channel;
        // The note that starts last need not end last, so the largest end is kept: 1000 + 5000
        // outlasts 4000 + 500. The onset is widened first so that the sum does not wrap at 32
        // bits.
        endMs = std::max<std::uint64_t>(endMs, std::uint64_t{note.onsetMs} + note.durationMs);
        stereo = stereo || note.right;
    }
    printLines(selectionLines(selected));
    // What was left out has been said by now, even under quiet; the totals are skipped when quiet,
    // or when there is no note to count.
    if (selected.notes.empty() || quiet) return;
    PrintDiagnostic("%zu %s written, %s long to the end of the last note, from %s%s", selected.notes.size(),
                    notes(selected.notes.size()),
                    formatTime(endMs).c_str(), channelList(channels).c_str(), stereo ? ", in stereo" : "");
}

// A null path stands for standard output, which is named in words rather than quoted.
void PrintWriteError(const char* path, const WriteFailure& failure) {
    const std::string target = path == nullptr ? "standard output" : quotedPath(path);
    switch (failure.fault) {
    case WriteFault::IsTheInput:
        // An input of "-" is standard input, so it is described instead of being quoted like a
        // file name.
        if (failure.input == "-") {
            PrintDiagnostic("cannot write %s: it is the MIDI file, read from standard input", target.c_str());
            return;
        }
        PrintDiagnostic("cannot write %s: it is the input file %s", target.c_str(), quotedPath(failure.input.c_str()).c_str());
        return;
    case WriteFault::DirectoryNotWritable:
        PrintDiagnostic("cannot write %s: the directory %s is not writable: %s", target.c_str(),
                        quotedPath(failure.directory.c_str()).c_str(), std::strerror(failure.error));
        return;
    // A plain system failure has nothing to add and falls through to the last line, which gives
    // only the error's text.
    case WriteFault::System: break;
    }
    PrintDiagnostic("cannot write %s: %s", target.c_str(), std::strerror(failure.error));
}
