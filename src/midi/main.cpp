// One run of the companion: options, the MIDI file, notes, the user's choices, the note list.
#include "midi/midi.h"
#include "scala/scala.h"
#include "notes/note_list_contract.h"

namespace {

constexpr int ExitUsage = 1;
// Also returned when the note list cannot be written, as the help text says.
constexpr int ExitBadFile = 2;
constexpr int ExitOverLimit = 3;

// The whole file, or -1 after saying why it could not be read.
int loadBytes(const char* path, std::vector<std::uint8_t>& bytes) {
    // Stays 0 when a file is refused for its size, since no system call failed then.
    int errorNumber = 0;
    const InputResult read = readInputFile(path, bytes, errorNumber);
    if (read == InputResult::Read) return 0;
    PrintInputError(path, read, errorNumber);
    return -1;
}

int loadMidiFile(const char* path, MidiFile& file) {
    std::vector<std::uint8_t> bytes;
    if (loadBytes(path, bytes) != 0) return -1;
    MidiError error;
    if (readMidiFile(bytes, file, error) != 0) {
        PrintMidiError(path, error);
        return -1;
    }
    // Reached only once the whole file was accepted; a damaged file gets its error and no
    // warnings.
    PrintMidiWarnings(path, file);
    return 0;
}

int loadText(const char* path, std::string& text) {
    std::vector<std::uint8_t> bytes;
    if (loadBytes(path, bytes) != 0) return -1;
    text.assign(bytes.begin(), bytes.end());
    return 0;
}

// The scale, the keyboard mapping (or the default one) and the pitch of the reference key.
int loadRetuning(const Options& options, Retuning& retuning) {
    // One buffer serves both files. loadText replaces its content, so the scale has to be parsed
    // before the mapping is loaded.
    std::string text;
    Scale scale;
    ScalaError error;
    if (loadText(options.scalePath, text) != 0) return -1;
    if (readScale(text, scale, error) != 0) {
        PrintScalaError(options.scalePath, error);
        return -1;
    }
    KeyboardMap map;
    // Without a mapping file both conditions fail at the null check, and map keeps its initial
    // value, the default mapping.
    if (options.mapPath != nullptr && loadText(options.mapPath, text) != 0) return -1;
    if (options.mapPath != nullptr && readKeyboardMap(text, map, error) != 0) {
        PrintScalaError(options.mapPath, error);
        return -1;
    }
    if (prepareRetuning(scale, map, retuning, error) != 0) {
        // A fault found when the two are combined is reported against the mapping if one was
        // given, otherwise against the scale.
        PrintScalaError(options.mapPath != nullptr ? options.mapPath : options.scalePath, error);
        return -1;
    }
    return 0;
}

// Over a note list's capacity: the advice and a refusal, or with --truncate the first notes by onset.
int fitCapacity(bool truncate, std::size_t trackCount, std::uint64_t fromUs, SelectedNotes& selected) {
    const std::size_t capacity = DefaultNoteCapacity;
    // A list of exactly the capacity still fits.
    if (selected.notes.size() <= capacity) return 0;
    if (!truncate) {
        PrintLimitAdvice(selected.notes, adviseOnLimit(selected.notes, trackCount, fromUs, capacity), capacity);
        return -1;
    }
    // Has to run before the resize, which removes the note it reads. With a capacity of 1024 and
    // 1500 notes, notes[1024] is the 1025th, the first left out; the notes must already be in
    // onset order for that.
    PrintTruncation(selected.notes.size(), selected.notes[capacity].onsetMs, capacity);
    selected.notes.resize(capacity);
    return 0;
}

}  // namespace

int main(int argc, char* argv[]) {
    Options options;
    UsageError usage;
    if (parseOptions(argc, argv, options, usage) != 0) {
        // No file has been read yet, so the track count is given as 0.
        PrintUsageError(usage, 0);
        return ExitUsage;
    }
    // Help and version are answered before any file is opened; when both are asked for, help wins.
    if (options.help) {
        PrintHelp();
        return 0;
    }
    if (options.version) {
        PrintVersion();
        return 0;
    }
    MidiFile file;
    if (loadMidiFile(options.inputPath, file) != 0) return ExitBadFile;
    const Timeline timeline = buildTimeline(file);
    const Pairing pairing = pairNotes(timeline, options.pedal);
    // The listing ends the run here, so track choices are not checked against the file and no
    // scale is loaded.
    if (options.list) {
        PrintTrackListing(file, timeline, pairing);
        return 0;
    }

    Selection selection;
    // Track numbers can be checked only now that the file's track count is known; a track it lacks
    // is still a usage error.
    if (selectionFromOptions(options, file.tracks.size(), selection, usage) != 0) {
        PrintUsageError(usage, file.tracks.size());
        return ExitUsage;
    }
    Retuning retuning;
    if (options.scalePath != nullptr && loadRetuning(options, retuning) != 0) return ExitBadFile;
    // The selection only points at retuning, which therefore has to live as long as it does. A
    // null pointer stands for plain note numbers, and the later steps test it to choose between
    // those and cents.
    if (options.scalePath != nullptr) selection.retuning = &retuning;
    PrintPairingWarnings(pairing, timeline.endUs);
    if (selection.retuning != nullptr) PrintReferencePitches(retuning);
    SelectedNotes selected = selectNotes(pairing.notes, selection);

    // Comes before the list is formatted or written, so a refusal leaves no output.
    if (fitCapacity(options.truncate, file.tracks.size(), selection.fromUs, selected) != 0) return ExitOverLimit;
    WriteFailure failure;
    const std::string noteList = formatNoteList(selected.notes, selection.retuning != nullptr);
    // The input path goes along so that writing over the input can be refused.
    if (writeNoteList(options.outputPath, options.inputPath, noteList, failure) != 0) {
        PrintWriteError(options.outputPath, options.inputPath, failure);
        return ExitBadFile;
    }
    PrintSummary(selected);
    return 0;
}
