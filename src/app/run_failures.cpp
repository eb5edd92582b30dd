// The table of failures: each one's report line and its reasons.
#include "app/run_failures.h"

#include <array>
#include <cerrno>
#include <cstring>

#include "app/help.h"
#include "messages/diagnostic_line.h"
#include "app/output_name.h"
#include "wav/wav_writer.h"

namespace {

using Reasons = std::vector<std::string>;

// Gives each way a run can fail its report line and the reasons behind it. The table pairs a fixed
// line with a function that builds the reasons from the failure's details; failureTexts picks the
// row by the enumerator's value, and replacementFailure first turns a step of replacing the output
// file into such an enumerator. Each function reads just the details its own sentence needs, so
// these must be filled in before the reasons are asked for. Two report lines hold a %s that
// whoever prints them has to supply.
std::string number(std::uint64_t value) { return std::to_string(value); }
std::string quoted(const std::string& text) { return quotedText(text); }
// Reads the error number kept in the details, not errno, which later library calls may have
// changed by the time the text is made.
std::string systemError(const FailureDetails& d) { return std::strerror(d.error); }

Reasons noteListNotOpened(const FailureDetails& d) {
    Reasons reasons{"cannot open " + quotedText(d.noteListPath) + " for reading: " + systemError(d)};
    // A hint about the last word becomes a second reason after the system's own; an empty one is
    // left out, so no blank reason is reported.
    if (std::string hint = describeUnopenedLastWord(d.wordCount, d.noteListPath); !hint.empty()) {
        reasons.push_back(std::move(hint));
    }
    return reasons;
}
Reasons pathTooLong(const FailureDetails& d) {
    // One byte of TitleBufferSize is not available to the path, so the limit told is 519, matching
    // getTitleFromFileName, which refuses a length of 520.
    return {"the path is " + number(std::strlen(d.noteListPath)) + " bytes long; at most " +
            number(TitleBufferSize - 1) + " are taken"};
}
// Serves the rows whose reasons were already worded by the step that failed; they pass through
// unchanged.
Reasons givenReasons(const FailureDetails& d) { return d.why; }
// The longest end time whose samples, floor(ms × rate / 1000) per channel of 2 bytes each and the
// tone's release after them, fit a WAV file: ms × rate must stay below (samples that fit + 1) × 1000.
std::uint64_t longestPieceMs(int channelCount, const FailureDetails& d) {
    // The cast carries the arithmetic in 64 bits, leaving room for the multiplication by 1000. The
    // release must be shorter than the samples that fit, or the unsigned subtraction wraps round.
    const std::uint64_t samples = MaxWavDataBytes / (2 * static_cast<std::uint64_t>(channelCount)) - d.releaseSamples;
    // Subtracting 1 keeps ms × rate strictly below the bound. If 44 samples fit at 44100 Hz, 44999
    // / 44100 gives 1 ms: that needs 44 samples, while 2 ms would need 88.
    return ((samples + 1) * 1000 - 1) / static_cast<std::uint64_t>(d.sampleRate);
}
// Beyond 2^24 ms the reader holds times in single precision, so an end can lie a little later
// than written.
Reasons tooLongForWav(const FailureDetails& d) {
    const char* rounded = d.endTime > 16777216 ? " as its times are held (in single precision)" : "";
    return {"the piece lasts " + number(d.endTime) + " ms" + rounded + "; a WAV file holds at most " +
            number(longestPieceMs(1, d)) + " ms in mono, " + number(longestPieceMs(2, d)) +
            " ms in stereo"};
}
Reasons noOutputName(const FailureDetails& d) {
    // A path such as ".txt" has its last dot at position 0, so the title cut there is empty and
    // composeOutputName gives no name.
    return {"the path " + quotedText(d.noteListPath) + " leaves an empty title before its last \".\", so the WAV file has no name"};
}
Reasons titleTooLong(const FailureDetails& d) {
    // The title still includes the directories of the path, and its size is in bytes, so a letter
    // outside ASCII counts more than once in UTF-8.
    return {"the title " + quoted(d.title) + " is " + number(d.title.size()) + " bytes long; a WAV file's name takes at most " +
            number(MaxTitleBytesInName)};
}
Reasons outputNotReplaceable(const FailureDetails& d) {
    return {"cannot replace " + quoted(d.outputName) + ": it is not a regular file"};
}
Reasons outputNotOpened(const FailureDetails& d) {
    return {"cannot open " + quoted(d.outputName) + " for writing: " + systemError(d)};
}
Reasons outputIsTheInput(const FailureDetails& d) {
    const std::string target = "cannot write " + quoted(d.outputName) + ": it is ";
    // An input other than the note list is named first. For a list from standard input the path is
    // just "-", so words take the place of the quoted path.
    if (d.input != d.noteListPath) return {target + "the input file " + quoted(d.input)};
    if (d.readsStandardInput) return {target + "the note list, read from standard input"};
    return {target + "the note list " + quotedText(d.noteListPath)};
}
Reasons intervalsOverTheOutput(const FailureDetails& d) {
    return {"cannot write " + quoted(d.outputName) + ": it is the WAV file " +
            (d.wavName.empty() ? std::string("on standard output") : quoted(d.wavName))};
}
Reasons outputDirectoryNotWritable(const FailureDetails& d) {
    return {"cannot write " + quoted(d.outputName) + ": the directory " + quoted(d.outputDirectory) +
            " is not writable: " + systemError(d)};
}
Reasons notEnoughMemory(const FailureDetails& d) {
    return {"the samples need " + number(d.dataBytes) + " bytes (" + std::to_string(d.channelCount) + " channel" +
            (d.channelCount == 1 ? "" : "s") + " of " + number(d.endTime) + " ms), more memory than is available"};
}
Reasons writeFailed(const FailureDetails& d) { return {"writing " + quoted(d.outputName) + " failed: " + systemError(d)}; }
Reasons syncFailed(const FailureDetails& d) {
    return {"syncing " + quoted(d.outputName) + " to the disk failed: " + systemError(d)};
}
Reasons closeFailed(const FailureDetails& d) { return {"closing " + quoted(d.outputName) + " failed: " + systemError(d)}; }
// The details go unused, but the parameter stays so that the function fits the table like the
// others.
Reasons memoryRanOut(const FailureDetails&) { return {MemoryRanOutReason}; }
Reasons refusedByStrict(const FailureDetails&) { return {"--strict: the warning above ends the run, and nothing is written"}; }
Reasons intervalsNotWritten(const FailureDetails& d) {
    return {"cannot write the intervals to " + quoted(d.outputName) + ": " + systemError(d)};
}
Reasons renameFailed(const FailureDetails& d) {
    return {"renaming the finished file onto " + quoted(d.outputName) + " failed: " + systemError(d)};
}

// Shared by several rows: the report line is the same for them, and the reasons tell the cases
// apart.
constexpr const char* NotWritable = "Could not open the file for writing.\n";
constexpr const char* WriteError = "Error while writing WAV file.\n\n\n";

// By RunFailure.
constexpr std::array<FailureTexts, RunFailureCount> Table{{
    {"Could not open the file for reading: (%s).\n", noteListNotOpened},
    {"Could not read the filename.\n", pathTooLong},
    {"Could not read the data.\n", givenReasons},
    {"The piece is too long for a WAV file.\n", tooLongForWav},
    {NotWritable, noOutputName},
    {NotWritable, titleTooLong},
    {NotWritable, outputNotReplaceable},
    {NotWritable, outputNotOpened},
    {NotWritable, outputDirectoryNotWritable},
    {NotWritable, outputIsTheInput},
    {"Not enough memory for the samples of this piece.\n", notEnoughMemory},
    {WriteError, writeFailed},
    {WriteError, syncFailed},
    {WriteError, closeFailed},
    {WriteError, renameFailed},
    {"Nothing was written: --strict ends the run at a warning.\n", refusedByStrict},
    {"Not enough memory for the samples of this piece.\n", memoryRanOut},
    {"Could not write the intervals.\n", intervalsNotWritten},
    {"Could not read the data.\n", givenReasons},
    {"Could not read the data.\n", givenReasons},
    {"Options for a MIDI file were given with the note list (%s).\n", givenReasons},
    {NotWritable, intervalsOverTheOutput},
}};
// Ties the count to the last enumerator, so one added after it stops the build until the count is
// raised. The order of the rows is not checked: a new row must stand at its enumerator's place,
// and a row left out would leave an empty entry at the end.
static_assert(static_cast<std::size_t>(RunFailure::IntervalsOverTheOutput) + 1 == RunFailureCount);

}  // namespace

// The index is not checked, so the value must be one of the enumerators. The reference stays valid
// for the whole run, as the table is constant and static.
const FailureTexts& failureTexts(RunFailure failure) { return Table[static_cast<std::size_t>(failure)]; }

RunFailure replacementFailure(ReplacementStep step) {
    switch (step) {
    case ReplacementStep::Sync: return RunFailure::SyncFailed;
    case ReplacementStep::Close: return RunFailure::CloseFailed;
    case ReplacementStep::Rename: return RunFailure::RenameFailed;
    // The steps without a failure of their own here leave the switch and count as a failed write.
    // They are listed instead of using a default, so a compiler can warn when a new step is not
    // handled.
    case ReplacementStep::None:
    case ReplacementStep::Name:
    case ReplacementStep::Input:
    case ReplacementStep::Create:
    case ReplacementStep::Write: break;
    }
    return RunFailure::WriteFailed;
}
