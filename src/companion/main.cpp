// One run of the companion: options, the MIDI file, notes, the user's choices, the note list.
#include <cerrno>
#include <new>
#include <string>
#include <string_view>
#include <vector>

#include <unistd.h>

#include "companion/chosen_tuning.h"
#include "companion/console.h"
#include "companion/help.h"
#include "companion/input_file.h"
#include "conversion/note_limit.h"
#include "companion/options.h"
#include "companion/output_file.h"
#include "companion/standard_output.h"
#include "companion/tuning_files.h"
#include "files/replacement_file.h"
#include "messages/memory_left.h"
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

// The MIDI file being converted, for the one line that says memory ran out: once allocation fails
// outright, that line is all that can be made, and only from what is already there.
const char* ConvertedPath = nullptr;

[[noreturn]] void endForLackOfMemory() {
    removePendingTemporary();
    PrintNoMemory(ConvertedPath);
    _exit(ExitBadFile);
}

// Any allocation refused, by operator new or by the system: told where the run is caught, or at
// once when there is not even the room to throw.
[[noreturn]] void memoryRanOut() {
    if (roomToThrow()) throw std::bad_alloc();
    endForLackOfMemory();
}

void onRefusedAllocation() { memoryRanOut(); }

bool isStandardInput(const char* path) { return std::string_view(path) == "-"; }

// The whole file, or standard input for "-", or -1 after saying why it could not be read; the file
// joins the inputs.
int loadBytes(const char* path, std::size_t maxBytes, std::vector<std::uint8_t>& bytes, InputFiles& inputs) {
    int errorNumber = 0;
    const InputResult read = isStandardInput(path)
                                 ? readWholeDescriptor(STDIN_FILENO, path, maxBytes, bytes, inputs, errorNumber)
                                 : readWholeFile(path, maxBytes, bytes, inputs, errorNumber);
    if (read == InputResult::Read) return 0;
    if (read == InputResult::Failed && errorNumber == ENOMEM) memoryRanOut();
    PrintInputError(path, read, errorNumber, maxBytes);
    return -1;
}

// The file's tracks point into bytes, which the caller keeps for as long as it uses them. Its pitch
// bends are warned of only when neither the notes nor a file written again keep them.
int loadMidiFile(const char* path, bool bendsKept, std::vector<std::uint8_t>& bytes, MidiFile& file,
                 InputFiles& inputs) {
    if (loadBytes(path, MaxInputBytes, bytes, inputs) != 0) return -1;
    MidiError error;
    if (readMidiFile(bytes, file, error) != 0) {
        PrintMidiError(path, error);
        return -1;
    }
    PrintMidiWarnings(path, file, bendsKept);
    return 0;
}

// A file written whole, refused where it is one of the inputs; -1 after saying why it was not.
int writeFileOf(const char* path, std::string_view bytes, const InputFiles& inputs) {
    WriteFailure failure;
    if (writeWholeFile(path, inputs, bytes, failure) == 0) return 0;
    if (failure.error == ENOMEM) memoryRanOut();
    PrintWriteError(path, failure);
    return -1;
}

// The temperament chosen, and its tuning file written when --export asks for one.
int prepareTuning(const Options& options, ChosenTuning& tuning, InputFiles& inputs) {
    std::string why;
    if (chooseTuning(options.temperament, options.mapPath, options.key, options.pitchStandard, tuning, inputs, why) != 0) {
        PrintDiagnostic("%s", why.c_str());
        return -1;
    }
    PrintMappingOverrides(options, tuning);
    if (options.exportPath == nullptr) return 0;
    std::vector<std::string> paths;
    for (const TuningFile& written : tuningFiles(*exportKindOf(options.exportPath), options.exportPath, tuning)) {
        if (writeFileOf(written.path.c_str(), written.bytes, inputs) != 0) return -1;
        paths.push_back(written.path);
    }
    PrintTuningWritten(tuning, paths);
    return 0;
}

// The MIDI file written again in the temperament, by bends or by the tuning messages.
int writeRetunedFile(const Options& options, const MidiFile& file, const ChosenTuning& tuning, const InputFiles& inputs) {
    const bool byBends = options.retune == RetuneForm::Bends;
    BendRetuning bends;
    MtsRetuning mts;
    if (byBends) bends = retuneByBends(file, tuning.pitches);
    if (!byBends) mts = retuneByMts(file, tuning.pitches, tuningTitle(tuning));
    const std::vector<std::uint8_t>& bytes = byBends ? bends.bytes : mts.bytes;
    const std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    if (writeFileOf(options.outputPath, text, inputs) != 0) return -1;
    if (byBends) PrintBendRetuning(bends, tuning, options.outputPath);
    if (!byBends) PrintMtsRetuning(mts, tuning, options.outputPath);
    return 0;
}

std::string_view asText(const std::vector<std::uint8_t>& bytes) {
    return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

// The scale, the keyboard mapping (or the default one) and the pitch of the reference key.
int loadRetuning(const Options& options, Retuning& retuning, InputFiles& inputs) {
    std::vector<std::uint8_t> bytes;
    Scale scale;
    ScalaError error;
    if (loadBytes(options.scalePath, MaxScalaBytes, bytes, inputs) != 0) return -1;
    if (readScale(asText(bytes), scale, error) != 0) {
        PrintScalaError(options.scalePath, error);
        return -1;
    }
    KeyboardMap map;
    if (options.mapPath != nullptr && loadBytes(options.mapPath, MaxScalaBytes, bytes, inputs) != 0) return -1;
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
    PrintWriteError(nullptr, failure);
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
    // Every file read, which nothing written may be; the MIDI file by its name until it is read,
    // since the tuning files are written first.
    InputFiles inputs;
    if (options.inputPath != nullptr && isStandardInput(options.inputPath)) noteInputFile(STDIN_FILENO, "-", inputs);
    if (options.inputPath != nullptr && !isStandardInput(options.inputPath)) noteInputPath(options.inputPath, inputs);
    ChosenTuning tuning;
    const bool tuned = options.temperament != nullptr;
    if (tuned && prepareTuning(options, tuning, inputs) != 0) return ExitBadFile;
    if (options.inputPath == nullptr) return finish(0);  // the tuning file alone

    std::vector<std::uint8_t> bytes;
    MidiFile file;
    const bool retunes = options.retune != RetuneForm::None && !options.list;
    if (loadMidiFile(options.inputPath, retunes || options.choices.fileTuning, bytes, file, inputs) != 0) {
        return ExitBadFile;
    }
    if (options.list) {
        PrintTrackListing(file, listTracks(file, options.choices.pedal));
        return finish(0);
    }
    if (retunes) return writeRetunedFile(options, file, tuning, inputs) == 0 ? finish(0) : ExitBadFile;

    Selection selection;
    UsageError usage;
    if (selectionFromOptions(options, file.tracks.size(), selection, usage) != 0) {
        PrintUsageError(usage, file.tracks.size());
        return ExitUsage;
    }
    Retuning retuning;
    if (options.scalePath != nullptr && loadRetuning(options, retuning, inputs) != 0) return ExitBadFile;
    if (options.scalePath != nullptr) selection.retuning = &retuning;
    if (tuned) selection.keyCents = &tuning.pitches;
    NotePairing pairing = startPairing(file, options.choices.pedal);
    SelectedNotes selected = selectNotes(pairing, selection, capacity);
    PrintPairingWarnings(pairing.counts, pairing.endUs);
    if (selection.fileTuning) PrintFileTuning(options.inputPath, pairing.tuning, selected, options.quiet);
    if (selection.retuning != nullptr && !options.quiet) PrintReferencePitches(retuning);
    if (tuned && !options.quiet) PrintKeyPitches(tuning.pitches);

    if (fitCapacity(options.truncate, selection.fromUs, capacity, selected) != 0) return ExitOverLimit;
    if (selected.notes.empty() && options.outputPath != nullptr) {
        PrintSummary(selected, options.quiet);  // says why; the file named keeps what it held
        return ExitBadFile;
    }
    WriteFailure failure;
    if (writeNoteList(options.outputPath, inputs, selected.notes, failure) != 0) {
        if (failure.error == ENOMEM) memoryRanOut();
        PrintWriteError(options.outputPath, failure);
        return options.outputPath == nullptr ? ExitOutputLost : ExitBadFile;
    }
    PrintSummary(selected, options.quiet);
    return finish(0);
}

}  // namespace

int main(int argc, char* argv[]) {
    ignoreFileSizeSignal();
    std::set_new_handler(onRefusedAllocation);
    Options options;
    // Every allocation is bounded by the input, yet any of them may be refused: one line, not an abort.
    try {
        UsageError usage;
        if (parseOptions(argc, argv, options, usage) != 0) {
            PrintUsageError(usage, 0);
            return ExitUsage;
        }
        ConvertedPath = options.inputPath;
        return run(options, options.capacity);
    } catch (const std::bad_alloc&) {
        endForLackOfMemory();
    }
}
