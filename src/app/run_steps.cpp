// The steps of a run between the command line and the written file.
#include "app/run.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <memory>

#include <unistd.h>

#include "app/console.h"
#include "app/output_name.h"
#include "app/progress.h"
#include "app/run_diagnostics.h"
#include "app/wav_output.h"
#include "messages/diagnostic_line.h"
#include "synth/loudness.h"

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

double gainFactor(const Run& run, LoudestMoment& loudest) {
    const GainChoice& gain = settingsOf(run).gain;
    switch (gain.kind) {
    case GainChoice::Kind::Full: return 1.0;
    case GainChoice::Kind::Decibels: return std::pow(10.0, gain.decibels / 20.0);
    case GainChoice::Kind::Automatic:
        loudest = loudestMoment(run.reading.list, settingsOf(run).highSharp, run.sound.sampleRate);
        return automaticGain(loudest);
    }
    return 1.0;
}

void sayGain(const Run& run, double factor, const LoudestMoment& loudest) {
    const GainChoice& gain = settingsOf(run).gain;
    if (gain.kind == GainChoice::Kind::Full) return;
    const double decibels = factor == 1.0 ? 0.0 : 20.0 * std::log10(factor);
    if (gain.kind == GainChoice::Kind::Decibels) {
        // A factor too small to hold is 0, whose logarithm says nothing of what was asked.
        if (factor == 0.0) {
            diagnose("gain %+.2f dB", gain.decibels);
            return;
        }
        diagnose("gain %+.2f dB", decibels);
        return;
    }
    diagnose("gain %+.2f dB (--gain=auto: at most %.2f notes at full amplitude can meet at one sample, in the %s channel)",
             decibels, loudest.amplitudes, loudest.channel == 0 ? "left" : "right");
}

// Blocks of a few thousand samples reach the file in writes of this size.
constexpr std::size_t FileWriteBytes = std::size_t{1} << 18;

// The file written through the replacement file, which keeps the reason of a failed write for the
// commit, and renamed into place unless a write failed or --strict refuses its clipped samples.
bool renderIntoFile(Run& run, std::uint32_t seed, Progress& progress) {
    bufferReplacement(run.output, FileWriteBytes);
    NoiseStream noise = seedNoiseDraws(seed);
    const WavRendering wav = renderWav(
        run.rendering, run.tones, run.sound, noise,
        [&run](const void* bytes, std::size_t size) { return writeReplacement(run.output, bytes, size) == 0; },
        [&progress](std::uint64_t done) { showProgress(progress, done); });
    run.clipped = wav.clipped;
    const bool refusedWhenStrict = wav.written && settingsOf(run).strict && !describeClipping(run.clipped).empty();
    const bool committed = !refusedWhenStrict && commitReplacement(run.output) == 0;
    abandonReplacement(run.output);
    return committed;
}

// What the notes' pitches give to warn of: notes above half the sample rate, silent notes.
std::vector<std::string> pitchWarnings(const Run& run) {
    std::vector<std::string> warnings;
    const std::vector<NoteEvent>& notes = run.reading.list.notes;
    for (std::string warning : {describeFolding(run.tones, run.reading.trace, run.sound.sampleRate),
                                describeSilentNotes(run.tones, notes, run.reading.trace),
                                describeUnmappedNotes(run.tones, notes, run.reading.trace)}) {
        if (!warning.empty()) warnings.push_back(std::move(warning));
    }
    return warnings;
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
    const PieceSize size = pieceSize(list, settings.sampleRate);
    run.outputName = !settings.outputPath.empty()
                         ? settings.outputPath
                         : composeOutputName(run.failure.title, temperamentName(settings), settings.highSharp);
    run.dataBytes = wavDataBytes(size);
    run.failure.outputName = run.outputName;
    run.failure.endTime = list.endTime;
    run.failure.channelCount = list.channelCount;
    run.failure.sampleRate = settings.sampleRate;
    run.failure.dataBytes = run.dataBytes;
    if (run.dataBytes > MaxWavDataBytes) return RunFailure::TooLongForWav;
    // A name the user gives may be a device, a pipe or a link to follow; the program's own is a
    // file beside the note list. Neither may be a file the run reads.
    const NameOrigin origin = settings.outputPath.empty() ? NameOrigin::Made : NameOrigin::Given;
    if (openReplacement(run.outputName.c_str(), run.output, origin, run.inputs) != 0) {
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
    if (prepareRendering(size, run.rendering) != 0) return RunFailure::NotEnoughMemory;
    return std::nullopt;
}

Outcome placeNotes(Run& run) {
    LoudestMoment loudest;
    const double factor = gainFactor(run, loudest);
    run.sound.gain = factor;
    run.tones = placeTones(run.reading.list, pitchRulesOf(settingsOf(run)), run.rendering.size.samples, run.sound);
    if (!settingsOf(run).quiet) {
        PrintNoteTableHeader();
        for (std::size_t i = 0; i < run.tones.size(); ++i) PrintNoteLine(run.reading.list.notes[i], run.tones[i]);
    }
    sayGain(run, factor, loudest);
    const std::vector<std::string> warnings = pitchWarnings(run);
    if (!settingsOf(run).strict || warnings.empty()) return std::nullopt;
    for (const std::string& warning : warnings) diagnose("%s", warning.c_str());
    return RunFailure::RefusedByStrict;
}

Outcome writeSoundFile(Run& run, std::uint32_t seed) {
    Progress progress = startProgress(isatty(STDERR_FILENO) == 1 && !settingsOf(run).quiet, run.rendering.size.samples);
    const bool committed = renderIntoFile(run, seed, progress);
    endProgress(progress);
    if (committed) {
        if (!settingsOf(run).quiet) PrintWrittenReport(run.outputName.c_str());
        return std::nullopt;
    }
    if (run.output.failedStep == ReplacementStep::None) {  // written, but refused for its clipped samples
        reportRendering(run);
        return RunFailure::RefusedByStrict;
    }
    run.failure.error = run.output.error;
    return replacementFailure(run.output.failedStep);
}

void reportRendering(const Run& run) {
    const std::string clipping = describeClipping(run.clipped);
    if (!clipping.empty()) diagnose("%s", clipping.c_str());
    for (const std::string& warning : pitchWarnings(run)) diagnose("%s", warning.c_str());
}

int fail(RunFailure failure, const Run& run) {
    const FailureTexts& texts = failureTexts(failure);
    if (!settingsOf(run).quiet) std::printf(texts.report, shownName(run.line.noteListPath).c_str());
    for (const std::string& reason : texts.reasons(run.failure)) diagnose("%s", reason.c_str());
    return 1;
}
