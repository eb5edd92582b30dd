// The steps of a run between the command line and the written file.
#include "app/run.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <utility>

#include <sys/stat.h>
#include <unistd.h>

#include "app/console.h"
#include "app/midi_notes.h"
#include "app/output_name.h"
#include "app/run_diagnostics.h"
#include "app/wav_output.h"
#include "conversion/conversion_text.h"
#include "messages/diagnostic_line.h"
#include "midi/midi_file.h"

namespace {

struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

const Settings& settingsOf(const Run& run) { return run.line.settings; }

// What the report and the failures call the WAV file under -o -.
constexpr const char* StandardOutputName = "standard output";

// Past this many lines of one kind, one more line counts the rest.
constexpr std::size_t MaxLinesOfAKind = 10;

// Under --strict the warnings held so far end the run; they are shown first.
Outcome refuseWhenStrict(Run& run, bool anyWarning) {
    if (!settingsOf(run).strict || !anyWarning) return std::nullopt;
    run.held.release();
    return RunFailure::RefusedByStrict;
}

bool everyNoteInCents(const NoteList& list) {
    for (const NoteEvent& note : list.notes) {
        if (isMidiNoteNumber(note.note)) return false;
    }
    return true;
}

// Whether it held the warning that the words setting the tuning change nothing.
bool holdCentsOnlyNote(Run& run) {
    if (run.line.tuningWords.empty() || !everyNoteInCents(run.reading.list)) return false;
    std::string words;
    for (const std::string& word : run.line.tuningWords) words += (words.empty() ? "" : ", ") + quotedText(word);
    run.held.hold("every note is given in cents, which neither the temperament, the key nor the octave stretch "
                  "changes: " + words + (run.line.tuningWords.size() == 1 ? " changes" : " change") + " nothing");
    return true;
}

// The stream whole, up to one byte past maxBytes, read straight into bytes: the room a regular
// file tells, or for a pipe room that doubles as the bytes come; readError keeps the errno of a
// read that failed.
void readWhole(std::FILE* stream, std::size_t maxBytes, std::vector<std::uint8_t>& bytes, int& readError) {
    constexpr std::size_t FirstRoom = std::size_t{1} << 16;
    struct stat status {};
    std::size_t room = FirstRoom;
    if (fstat(fileno(stream), &status) == 0 && S_ISREG(status.st_mode) && status.st_size > 0) {
        room = std::min<std::size_t>(static_cast<std::size_t>(status.st_size), maxBytes) + 1;
    }
    std::size_t got = 0;
    bytes.resize(std::min(room, maxBytes + 1));
    while (true) {
        if (got == bytes.size()) {
            if (got > maxBytes) break;
            bytes.resize(std::min(2 * got, maxBytes + 1));
        }
        const std::size_t read = std::fread(bytes.data() + got, 1, bytes.size() - got, stream);
        if (read == 0) break;
        got += read;
    }
    bytes.resize(got);
    if (std::ferror(stream)) readError = errno;
}

// A MIDI file begins with "MThd" or "RIFF": only then is the stream read whole, and given to the
// note-list reader from memory when it is no MIDI file after all.
bool mayBeMidi(std::FILE* stream) {
    const int first = std::getc(stream);
    std::ungetc(first, stream);
    return first == 'M' || first == 'R';
}

// The options that only a MIDI file takes are refused with a note list, the first one named.
Outcome refuseMidiOptions(Run& run) {
    if (run.line.midiOptions.empty()) return std::nullopt;
    run.failure.why = {run.line.midiOptions.front() + " chooses among a MIDI file's notes, but " +
                       quotedText(run.line.noteListPath) + " is a note list"};
    return RunFailure::MidiOptionWithNoteList;
}

// What the reading says past the notes it read, held for after the banner; under --strict it ends the run.
Outcome holdReadingEnd(Run& run, bool warned) {
    const std::string readingEnd = describeReadingEnd(run.reading.trace, run.reading.list.notes.size());
    if (!hasSoundingLength(run.reading.list)) {
        run.failure.why.push_back(describeEmptyReading(run.reading));
        if (!run.reading.list.notes.empty() && !readingEnd.empty()) run.failure.why.push_back(readingEnd);
        return RunFailure::NoSoundingLength;
    }
    if (!readingEnd.empty()) run.held.hold(readingEnd);
    if (const Outcome refused = refuseWhenStrict(run, warned || !readingEnd.empty())) return refused;
    return refuseWhenStrict(run, holdCentsOnlyNote(run));
}

Outcome readMidiPiece(Run& run, int readError) {
    const Settings& settings = settingsOf(run);
    if (readError != 0) {
        run.failure.why = {"cannot read " + quotedPath(run.line.noteListPath) + ": " + std::strerror(readError)};
        return RunFailure::MidiFileNotRead;
    }
    if (run.midiBytes.size() > MaxMidiFileBytes) {
        run.failure.why = {tooLargeText(quotedPath(run.line.noteListPath), MaxMidiFileBytes)};
        return RunFailure::MidiFileNotRead;
    }
    MidiReading midi = readMidiNotes(run.midiBytes, run.line.noteListPath, settings);
    std::vector<std::uint8_t>().swap(run.midiBytes);
    if (!midi.refusal.empty()) {
        run.failure.why = std::move(midi.refusal);
        return RunFailure::MidiFileRefused;
    }
    run.reading = std::move(midi.reading);
    for (std::string& line : midi.warnings) run.held.hold(std::move(line));
    for (std::string& line : midi.notices) run.held.hold(std::move(line));
    return holdReadingEnd(run, !midi.warnings.empty());
}

// The CSV is written last: a name of it that reaches a WAV file of the run, by any name, would
// replace that file, so the run ends before anything is written.
Outcome refuseIntervalsOverOutput(Run& run) {
    const Settings& settings = settingsOf(run);
    if (!writesIntervalFile(settings)) return std::nullopt;
    const char* csv = settings.intervalsPath.c_str();
    run.failure.outputName = settings.intervalsPath;
    if (writesStandardOutput(settings)) {
        if (!writesOverDescriptor(csv, run.wavDescriptor)) return std::nullopt;
        run.failure.wavName.clear();
        return RunFailure::IntervalsOverTheOutput;
    }
    const bool given = !settings.outputPath.empty();
    for (const Take& take : run.takes) {
        const std::string& wav = given ? settings.outputPath : take.outputName;
        if (!writesOverOutput(csv, wav.c_str(), given ? NameOrigin::Given : NameOrigin::Made)) continue;
        run.failure.wavName = wav;
        return RunFailure::IntervalsOverTheOutput;
    }
    run.failure.outputName = run.outputName;
    return std::nullopt;
}

}  // namespace

Outcome takeStandardOutput(Run& run) {
    if (!writesStandardOutput(settingsOf(run))) return std::nullopt;
    run.wavDescriptor = dup(STDOUT_FILENO);
    if (run.wavDescriptor < 0 || dup2(STDERR_FILENO, STDOUT_FILENO) < 0) {
        run.failure.error = errno;
        run.failure.outputName = std::string(StandardOutputName);
        return RunFailure::OutputNotOpened;
    }
    return std::nullopt;
}

Outcome holdWordNotes(Run& run) {
    const std::vector<std::string>& notes = run.line.wordNotes;
    for (std::size_t i = 0; i < notes.size() && i < MaxLinesOfAKind; ++i) run.held.hold(notes[i]);
    if (notes.size() > MaxLinesOfAKind) {
        const std::size_t more = notes.size() - MaxLinesOfAKind;
        run.held.hold(std::to_string(more) + " more word" + (more == 1 ? " is" : "s are") +
                      " not written in the exact form of a word, as the lines above say of theirs");
    }
    return refuseWhenStrict(run, !notes.empty());
}

Outcome readNotes(Run& run) {
    const Settings& settings = settingsOf(run);
    run.failure.noteListPath = run.line.noteListPath;
    std::FILE* stream = stdin;
    File noteListFile;
    if (!run.line.readsStandardInput) {
        noteListFile.reset(std::fopen(run.line.noteListPath, "r"));
        if (!noteListFile) {
            run.failure.error = errno;
            return errno == ENOMEM ? RunFailure::MemoryRanOut : RunFailure::NoteListNotOpened;
        }
        stream = noteListFile.get();
    }
    run.failure.readsStandardInput = run.line.readsStandardInput;
    noteInputFile(fileno(stream), run.line.noteListPath, run.inputs);
    if (getTitleFromFileName(run.line.noteListPath, run.failure.title) != 0) return RunFailure::PathTooLong;
    // What begins as no MIDI file is read as a note list, from memory where it was read to see.
    File inMemory;
    if (mayBeMidi(stream)) {
        int readError = 0;
        readWhole(stream, MaxMidiFileBytes, run.midiBytes, readError);
        if (beginsAsMidiFile(run.midiBytes)) return readMidiPiece(run, readError);
        inMemory.reset(fmemopen(run.midiBytes.data(), run.midiBytes.size(), "r"));
        if (!inMemory) throw std::bad_alloc();
        stream = inMemory.get();
    }
    if (const Outcome refused = refuseMidiOptions(run)) return refused;
    run.reading = readNoteList(stream, settings.tempo, settings.noteCapacity);
    run.reading.list.notes.shrink_to_fit();  // held to the end of the run: no room spare
    run.reading.trace.noteLines.shrink_to_fit();
    inMemory.reset();
    std::vector<std::uint8_t>().swap(run.midiBytes);
    return holdReadingEnd(run, false);
}

void reportSettings(Run& run) {
    if (!settingsOf(run).quiet) {
        PrintHeader(settingsOf(run).pitchStandard);
        PrintSummary(settingsOf(run), run.reading.list.endTime);
    }
    run.held.release();
}

Outcome prepareOutput(Run& run) {
    const Settings& settings = settingsOf(run);
    const NoteList& list = run.reading.list;
    run.sound.sampleRate = settings.sampleRate;
    run.sound.tone = settings.tone;
    run.sound.voicing = settings.voicing;
    const PieceSize size = pieceSize(list, run.sound);
    for (const Settings& take : settingsOfEachRender(settings)) {
        run.takes.push_back({take, {}, outputNameOf(take, run.failure.title), {}});
    }
    run.joined = run.takes.size() > 1 && !settings.outputPath.empty();
    run.rendering.size = size;
    run.gap.size = {size.channelCount, run.joined ? samplesBefore(1000, settings.sampleRate) : 0};
    run.outputName = !settings.outputPath.empty() ? settings.outputPath : run.takes[0].outputName;
    if (writesStandardOutput(settings)) run.outputName = StandardOutputName;
    run.dataBytes = wavDataBytes({size.channelCount, fileFrames(run)});
    run.failure.outputName = run.outputName;
    run.failure.endTime = run.joined ? fileFrames(run) * 1000 / static_cast<std::uint64_t>(settings.sampleRate) : list.endTime;
    run.failure.channelCount = list.channelCount;
    run.failure.sampleRate = settings.sampleRate;
    run.failure.releaseSamples = releaseSamples(settings.tone, settings.sampleRate);
    run.failure.dataBytes = run.dataBytes;
    if (run.dataBytes > MaxWavDataBytes) return RunFailure::TooLongForWav;
    if (const Outcome refused = refuseIntervalsOverOutput(run)) return refused;
    if (const Outcome failed = openOutput(run)) return failed;
    if (prepareRendering(size, run.rendering) != 0 || prepareRendering(run.gap.size, run.gap) != 0) {
        return RunFailure::NotEnoughMemory;
    }
    return std::nullopt;
}

// A name the user gives may be a device, a pipe or a link to follow; the program's own is a file
// beside the note list. Neither may be a file the run reads.
Outcome openOutput(Run& run) {
    const Settings& settings = settingsOf(run);
    run.failure.outputName = run.outputName;
    const NameOrigin origin = settings.outputPath.empty() ? NameOrigin::Made : NameOrigin::Given;
    if (writesStandardOutput(settings)) {
        if (openReplacementOnDescriptor(std::exchange(run.wavDescriptor, -1), run.outputName.c_str(), run.output) == 0) {
            return std::nullopt;
        }
        run.failure.error = errno;
        return RunFailure::OutputNotOpened;
    }
    if (openReplacement(run.outputName.c_str(), run.output, origin, run.inputs) == 0) return std::nullopt;
    run.failure.error = errno;
    if (errno == ENOMEM) return RunFailure::MemoryRanOut;
    if (run.outputName.empty()) return run.failure.title.empty() ? RunFailure::NoOutputName : RunFailure::TitleTooLong;
    if (run.output.failedStep == ReplacementStep::Input) {
        run.failure.input = run.output.input;
        return RunFailure::OutputIsTheInput;
    }
    run.failure.outputDirectory = replacementDirectory(run.output);
    if (directoryRefused(run.output)) return RunFailure::OutputDirectoryNotWritable;
    return run.failure.error == EEXIST ? RunFailure::OutputNotReplaceable : RunFailure::OutputNotOpened;
}

std::uint64_t fileFrames(const Run& run) {
    const std::uint64_t takes = run.joined ? run.takes.size() : 1;
    return takes * run.rendering.size.samples + (takes - 1) * run.gap.size.samples;
}

std::int64_t peakLevel(double decibels) {
    return static_cast<std::int64_t>(std::floor(32767.0 * std::pow(10.0, decibels / 20.0)));
}

int fail(RunFailure failure, const Run& run) {
    const FailureTexts& texts = failureTexts(failure);
    if (!settingsOf(run).quiet) std::printf(texts.report, shownName(run.line.noteListPath).c_str());
    for (const std::string& reason : texts.reasons(run.failure)) diagnose("%s", reason.c_str());
    return 1;
}
