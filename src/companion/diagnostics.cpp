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
    ChoiceFaultFormats[static_cast<std::size_t>(ChoiceFault::BadOnOff)],
}};
static_assert(static_cast<std::size_t>(UsageFault::BadOnOff) + 1 == UsageFaultCount);

constexpr std::size_t ValueBytesShown = 40;
constexpr double LargestPlainNumber = 1e12;  // beyond it a figure is written with an exponent

// Names and values come from the user or a file and must not reach a terminal as they are.
std::string quoted(std::string_view bytes, std::size_t maxBytes) { return quotedText(bytes, maxBytes); }


// A figure with three decimals, or with an exponent when three decimals would take a line.
std::string shortNumber(double value) {
    std::array<char, 64> text{};
    const char* format = std::fabs(value) < LargestPlainNumber ? "%.3f" : "%.6e";
    std::snprintf(text.data(), text.size(), format, value);
    return text.data();
}

void vprintDiagnostic(const char* format, std::va_list arguments) { printDiagnosticV(ProgramName, format, arguments); }

void printKeyPitch(const Retuning& retuning, const char* name, int key) {
    double cents = 0.0;
    if (!retuneKey(retuning, key, cents)) {
        PrintDiagnostic("%s (key %d) is unmapped", name, key);
        return;
    }
    PrintDiagnostic("%s (key %d) sounds at %s cents, %s Hz", name, key, shortNumber(cents).c_str(),
                    shortNumber(centsToHz(cents)).c_str());
}

void printLines(const std::vector<std::string>& lines) {
    for (const std::string& line : lines) PrintDiagnostic("%s", line.c_str());
}

}  // namespace

const char* usageFaultFormat(UsageFault fault) { return UsageFaultFormats[static_cast<std::size_t>(fault)]; }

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
                  value.c_str());
    return text.data();
}

void PrintUsageError(const UsageError& error, std::size_t trackCount) {
    if (error.fault == UsageFault::TrackNotInFile) {
        printLines(missingTrackLines(error.option, error.value, trackCount, "--list"));
        return;
    }
    PrintDiagnostic("%s", usageErrorText(error).c_str());
}

void PrintInputError(const char* path, InputResult result, int errorNumber, std::size_t maxBytes) {
    if (result == InputResult::TooLarge) {
        PrintDiagnostic("%s", tooLargeText(quotedPath(path), maxBytes).c_str());
        return;
    }
    PrintDiagnostic("%s: %s", quotedPath(path).c_str(), std::strerror(errorNumber));
}

void PrintNoMemory(const char* inputPath) {
    if (inputPath == nullptr) {
        PrintDiagnostic("not enough memory");
        return;
    }
    PrintDiagnostic("not enough memory to convert %s", quotedPath(inputPath).c_str());
}

void PrintMidiError(const char* path, const MidiError& error) {
    PrintDiagnostic("%s", midiFaultText(quotedPath(path), error).c_str());
}

void PrintMidiWarnings(const char* path, const MidiFile& file, bool bendsFollowed) {
    printLines(midiWarningLines(quotedPath(path), file, bendsFollowed));
}

void PrintScalaError(const char* path, const ScalaError& error) { PrintDiagnostic("%s", describeScalaError(path, error).c_str()); }

void PrintPairingWarnings(const Pairing& pairing, std::uint64_t endUs) { printLines(pairingWarningLines(pairing, endUs)); }

void PrintFileTuning(const char* path, const FileTuning& tuning, const SelectedNotes& selected, bool quiet) {
    printLines(tuningMessageLines(quotedPath(path), tuning));
    printLines(bendLines(selected, true));
    if (const std::string notice = fileTunedNotice(selected); !notice.empty() && !quiet) PrintDiagnostic("%s", notice.c_str());
}

void PrintReferencePitches(const Retuning& retuning) {
    printKeyPitch(retuning, "C4", 60);
    printKeyPitch(retuning, "A4", 69);
}

void PrintLimitAdvice(const SelectedNotes& selected, const LimitAdvice& advice, std::size_t capacity) {
    printLines(limitAdviceLines(selected, advice, capacity, {" (here and for velkaresonyth)", true}));
}

void PrintTruncation(std::uint64_t total, std::uint32_t firstLeftOutMs, std::size_t capacity) {
    PrintDiagnostic("kept the first %zu of %llu notes; the rest, from %s on, are left out", capacity,
                    static_cast<unsigned long long>(total), formatTime(firstLeftOutMs).c_str());
}

void PrintSummary(const SelectedNotes& selected, bool quiet) {
    std::uint32_t channels = 0;
    std::uint64_t endMs = 0;
    bool stereo = false;
    for (const OutputNote& note : selected.notes) {
        channels |= 1u << note.channel;
        endMs = std::max<std::uint64_t>(endMs, std::uint64_t{note.onsetMs} + note.durationMs);
        stereo = stereo || note.right;
    }
    printLines(selectionLines(selected));
    if (selected.notes.empty() || quiet) return;
    PrintDiagnostic("%zu %s written, %s long, from %s%s", selected.notes.size(), selected.notes.size() == 1 ? "note" : "notes",
                    formatTime(endMs).c_str(), channelList(channels).c_str(), stereo ? ", in stereo" : "");
}

void PrintWriteError(const char* path, const char* inputPath, const WriteFailure& failure) {
    const std::string target = path == nullptr ? "standard output" : quotedPath(path);
    switch (failure.fault) {
    case WriteFault::IsTheInput:
        PrintDiagnostic("cannot write %s: it is the input file %s", target.c_str(), quotedPath(inputPath).c_str());
        return;
    case WriteFault::DirectoryNotWritable:
        PrintDiagnostic("cannot write %s: the directory %s is not writable: %s", target.c_str(),
                        quotedPath(failure.directory.c_str()).c_str(), std::strerror(failure.error));
        return;
    case WriteFault::System: break;
    }
    PrintDiagnostic("cannot write %s: %s", target.c_str(), std::strerror(failure.error));
}
