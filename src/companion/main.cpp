// One run of the companion: options, the MIDI file, notes, the user's choices, the note list.
#include <new>
#include <string>
#include <string_view>
#include <vector>

#include "companion/chosen_tuning.h"
#include "companion/console.h"
#include "companion/help.h"
#include "companion/input_file.h"
#include "conversion/note_limit.h"
#include "companion/options.h"
#include "companion/output_file.h"
#include "companion/standard_output.h"
#include "companion/tuning_files.h"
#include "midi/midi_file.h"
#include "midi/note_pairing.h"
#include "midi/note_selection.h"
#include "midi/retuned_file.h"
#include "midi/track_summary.h"
#include "scala/scala.h"
#include "notes/note_list_contract.h"
#include "tuning/temperament_choice.h"

namespace {

constexpr int ExitUsage = 1;
constexpr int ExitOutputLost = 1;
constexpr int ExitBadFile = 2;
constexpr int ExitOverLimit = 3;

// The whole file, or -1 after saying why it could not be read.
int loadBytes(const char* path, std::size_t maxBytes, std::vector<std::uint8_t>& bytes) {
    int errorNumber = 0;
    const InputResult read = readInputFile(path, maxBytes, bytes, errorNumber);
    if (read == InputResult::Read) return 0;
    PrintInputError(path, read, errorNumber, maxBytes);
    return -1;
}

// The file's tracks point into bytes, which the caller keeps for as long as it uses them. Its pitch
// bends are warned of only when neither the notes nor a file written again keep them.
int loadMidiFile(const char* path, bool bendsKept, std::vector<std::uint8_t>& bytes, MidiFile& file) {
    if (loadBytes(path, MaxInputBytes, bytes) != 0) return -1;
    MidiError error;
    if (readMidiFile(bytes, file, error) != 0) {
        PrintMidiError(path, error);
        return -1;
    }
    PrintMidiWarnings(path, file, bendsKept);
    return 0;
}

// The temperament chosen, and its tuning file written when --export asks for one.
int prepareTuning(const Options& options, ChosenTuning& tuning) {
    std::string why;
    if (chooseTuning(options.temperament, options.mapPath, options.key, options.pitchStandard, tuning, why) != 0) {
        PrintDiagnostic("%s", why.c_str());
        return -1;
    }
    PrintMappingOverrides(options, tuning);
    if (options.exportPath == nullptr) return 0;
    std::vector<std::string> paths;
    for (const TuningFile& written : tuningFiles(*exportKindOf(options.exportPath), options.exportPath, tuning)) {
        WriteFailure failure;
        if (writeWholeFile(written.path.c_str(), options.inputPath, written.bytes, failure) != 0) {
            PrintWriteError(written.path.c_str(), options.inputPath, failure);
            return -1;
        }
        paths.push_back(written.path);
    }
    PrintTuningWritten(tuning, paths);
    return 0;
}

// The MIDI file written again in the temperament, by bends or by the tuning messages.
int writeRetunedFile(const Options& options, const MidiFile& file, const ChosenTuning& tuning) {
    const bool byBends = options.retune == RetuneForm::Bends;
    BendRetuning bends;
    MtsRetuning mts;
    if (byBends) bends = retuneByBends(file, tuning.pitches);
    if (!byBends) mts = retuneByMts(file, tuning.pitches, tuningTitle(tuning));
    const std::vector<std::uint8_t>& bytes = byBends ? bends.bytes : mts.bytes;
    WriteFailure failure;
    const std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    if (writeWholeFile(options.outputPath, options.inputPath, text, failure) != 0) {
        PrintWriteError(options.outputPath, options.inputPath, failure);
        return -1;
    }
    if (byBends) PrintBendRetuning(bends, tuning, options.outputPath);
    if (!byBends) PrintMtsRetuning(mts, tuning, options.outputPath);
    return 0;
}

std::string_view asText(const std::vector<std::uint8_t>& bytes) {
    return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

// The scale, the keyboard mapping (or the default one) and the pitch of the reference key.
int loadRetuning(const Options& options, Retuning& retuning) {
    std::vector<std::uint8_t> bytes;
    Scale scale;
    ScalaError error;
    if (loadBytes(options.scalePath, MaxScalaBytes, bytes) != 0) return -1;
    if (readScale(asText(bytes), scale, error) != 0) {
        PrintScalaError(options.scalePath, error);
        return -1;
    }
    KeyboardMap map;
    if (options.mapPath != nullptr && loadBytes(options.mapPath, MaxScalaBytes, bytes) != 0) return -1;
    if (options.mapPath != nullptr && readKeyboardMap(asText(bytes), map, error) != 0) {
        PrintScalaError(options.mapPath, error);
        return -1;
    }
    if (prepareRetuning(scale, map, retuning, error) != 0) {
        PrintScalaError(options.mapPath != nullptr ? options.mapPath : options.scalePath, error);
        return -1;
    }
    return 0;
}

// Over a note list's capacity: the advice and a refusal, or with --truncate the first notes by onset.
int fitCapacity(bool truncate, std::uint64_t fromUs, std::size_t capacity, SelectedNotes& selected) {
    if (selected.total <= capacity) return 0;
    if (!truncate) {
        PrintLimitAdvice(selected, adviseOnLimit(selected, fromUs, capacity), capacity);
        return -1;
    }
    PrintTruncation(selected.total, selected.notes[capacity].onsetMs, capacity);
    selected.notes.resize(capacity);
    return 0;
}

// A run whose report on standard output was lost has failed, whatever it did besides.
int finish(int status) {
    WriteFailure failure;
    if (closeStandardOutput(failure.error) == 0) return status;
    PrintWriteError(nullptr, nullptr, failure);
    return ExitOutputLost;
}

int run(const Options& options, std::size_t capacity) {
    if (options.help) {
        PrintHelp();
        return finish(0);
    }
    if (options.version) {
        PrintVersion();
        return finish(0);
    }
    if (options.listTemperaments) {
        PrintOut("%s", temperamentList().c_str());
        return finish(0);
    }
    ChosenTuning tuning;
    const bool tuned = options.temperament != nullptr;
    if (tuned && prepareTuning(options, tuning) != 0) return ExitBadFile;
    if (options.inputPath == nullptr) return finish(0);  // the tuning file alone

    std::vector<std::uint8_t> bytes;
    MidiFile file;
    const bool retunes = options.retune != RetuneForm::None && !options.list;
    if (loadMidiFile(options.inputPath, retunes || options.choices.fileTuning, bytes, file) != 0) return ExitBadFile;
    if (options.list) {
        PrintTrackListing(file, listTracks(file, options.choices.pedal));
        return finish(0);
    }
    if (retunes) return writeRetunedFile(options, file, tuning) == 0 ? finish(0) : ExitBadFile;

    Selection selection;
    UsageError usage;
    if (selectionFromOptions(options, file.tracks.size(), selection, usage) != 0) {
        PrintUsageError(usage, file.tracks.size());
        return ExitUsage;
    }
    Retuning retuning;
    if (options.scalePath != nullptr && loadRetuning(options, retuning) != 0) return ExitBadFile;
    if (options.scalePath != nullptr) selection.retuning = &retuning;
    if (tuned) selection.keyCents = &tuning.pitches;
    NotePairing pairing = startPairing(file, options.choices.pedal);
    SelectedNotes selected = selectNotes(pairing, selection, capacity);
    PrintPairingWarnings(pairing.counts, pairing.endUs);
    if (selection.fileTuning) PrintFileTuning(options.inputPath, pairing.tuning, selected, options.quiet);
    if (selection.retuning != nullptr && !options.quiet) PrintReferencePitches(retuning);
    if (tuned && !options.quiet) PrintKeyPitches(tuning.pitches);

    if (fitCapacity(options.truncate, selection.fromUs, capacity, selected) != 0) return ExitOverLimit;
    WriteFailure failure;
    // Standard input is no file that the note list could overwrite.
    const char* input = std::string_view(options.inputPath) == "-" ? nullptr : options.inputPath;
    if (writeNoteList(options.outputPath, input, selected.notes, failure) != 0) {
        PrintWriteError(options.outputPath, options.inputPath, failure);
        return options.outputPath == nullptr ? ExitOutputLost : ExitBadFile;
    }
    PrintSummary(selected, options.quiet);
    return finish(0);
}

}  // namespace

int main(int argc, char* argv[]) {
    Options options;
    // Every allocation is bounded by the input, yet any of them may be refused: one line, not an abort.
    try {
        UsageError usage;
        if (parseOptions(argc, argv, options, usage) != 0) {
            PrintUsageError(usage, 0);
            return ExitUsage;
        }
        return run(options, options.capacity);
    } catch (const std::bad_alloc&) {
        PrintNoMemory(options.inputPath);
        return ExitBadFile;
    }
}
