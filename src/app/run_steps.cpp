// The steps of a run between the command line and the written file.
#include "app/run.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <memory>

#include "app/console.h"
#include "app/output_name.h"
#include "app/run_diagnostics.h"
#include "app/wav_output.h"
#include "messages/diagnostic_line.h"

namespace {

struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

const Settings& settingsOf(const Run& run) { return run.line.settings; }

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

}  // namespace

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
    run.reading = readNoteList(stream, settings.tempo, settings.noteCapacity);
    const std::string readingEnd = describeReadingEnd(run.reading.trace, run.reading.list.notes.size());
    if (!hasSoundingLength(run.reading.list)) {
        run.failure.why.push_back(describeEmptyReading(run.reading));
        if (!run.reading.list.notes.empty() && !readingEnd.empty()) run.failure.why.push_back(readingEnd);
        return RunFailure::NoSoundingLength;
    }
    if (!readingEnd.empty()) run.held.hold(readingEnd);
    if (const Outcome refused = refuseWhenStrict(run, !readingEnd.empty())) return refused;
    return refuseWhenStrict(run, holdCentsOnlyNote(run));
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
    run.dataBytes = wavDataBytes({size.channelCount, fileFrames(run)});
    run.failure.outputName = run.outputName;
    run.failure.endTime = run.joined ? fileFrames(run) * 1000 / static_cast<std::uint64_t>(settings.sampleRate) : list.endTime;
    run.failure.channelCount = list.channelCount;
    run.failure.sampleRate = settings.sampleRate;
    run.failure.releaseSamples = releaseSamples(settings.tone, settings.sampleRate);
    run.failure.dataBytes = run.dataBytes;
    if (run.dataBytes > MaxWavDataBytes) return RunFailure::TooLongForWav;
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
