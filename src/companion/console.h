// The companion's console: the listing on standard output, diagnostics on standard error.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "companion/chosen_tuning.h"
#include "companion/input_file.h"
#include "conversion/note_limit.h"
#include "companion/options.h"
#include "companion/output_file.h"
#include "conversion/conversion_text.h"
#include "midi/midi_file.h"
#include "midi/note_pairing.h"
#include "midi/note_selection.h"
#include "midi/retuned_file.h"
#include "midi/track_summary.h"
#include "scala/scala.h"

inline constexpr const char* ProgramName = "velkaresonyth-midi";

// The text each fault is said by, from its table: a printf format. The Scala faults' texts are
// the Scala library's (scalaFaultFormat), and the MIDI faults' the conversion's (midiFaultFormat),
// both shared with the synthesiser.
const char* usageFaultFormat(UsageFault fault);

void PrintDiagnostic(const char* format, ...) __attribute__((format(printf, 1, 2)));
// What PrintUsageError says first, without the program's name.
std::string usageErrorText(const UsageError& error);
void PrintUsageError(const UsageError& error, std::size_t trackCount);
void PrintInputError(const char* path, InputResult result, int errorNumber, std::size_t maxBytes);
void PrintNoMemory(const char* inputPath);
void PrintMidiError(const char* path, const MidiError& error);
void PrintMidiWarnings(const char* path, const MidiFile& file, bool bendsFollowed);
void PrintScalaError(const char* path, const ScalaError& error);
void PrintPairingWarnings(const Pairing& pairing, std::uint64_t endUs);
void PrintReferencePitches(const Retuning& retuning);
// The file's tuning messages that could not be read, the bent notes and those tuned by the file.
void PrintFileTuning(const char* path, const FileTuning& tuning, const SelectedNotes& selected, bool quiet);
// C4 and A4 as the temperament tunes them, in cents and Hz with A4 at 440 Hz as cents count.
void PrintKeyPitches(const KeyPitches& pitches);
// What a keyboard mapping from a file leaves --key and --pitch-standard to do: nothing.
void PrintMappingOverrides(const Options& options, const ChosenTuning& tuning);
void PrintTuningWritten(const ChosenTuning& tuning, const std::vector<std::string>& paths);
void PrintBendRetuning(const BendRetuning& retuning, const ChosenTuning& tuning, const char* path);
void PrintMtsRetuning(const MtsRetuning& retuning, const ChosenTuning& tuning, const char* path);
void PrintLimitAdvice(const SelectedNotes& selected, const LimitAdvice& advice, std::size_t capacity);
void PrintTruncation(std::uint64_t total, std::uint32_t firstLeftOutMs, std::size_t capacity);
void PrintSummary(const SelectedNotes& selected, bool quiet);  // quiet: what was left out only
void PrintWriteError(const char* path, const WriteFailure& failure);
void PrintTrackListing(const MidiFile& file, const TrackListing& listing);
