// Each take rendered into its file, or every take into one, renamed into place; the intervals
// written as CSV.
#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include <unistd.h>

#include "app/console.h"
#include "app/interval_report.h"
#include "app/progress.h"
#include "app/run.h"
#include "app/run_diagnostics.h"
#include "wav/wav_writer.h"

namespace {

const Settings& settingsOf(const Run& run) { return run.line.settings; }

// Blocks of a few thousand samples reach the file in writes of this size.
constexpr std::size_t FileWriteBytes = std::size_t{1} << 18;

// Where the frames of one file go, through the replacement file, which keeps the reason of a
// failed write for the commit.
struct Writing {
    ByteSink sink;
    int channelCount;
    Progress& progress;
    std::uint64_t framesBefore = 0;   // written by the pieces before, into this file or the files before
    bool written = true;
    std::int64_t* loudest = nullptr;  // the largest sample's size, where it is asked for
};

void measureFrames(std::int64_t& loudest, int channelCount, std::size_t count, const std::int16_t* const* frames) {
    for (int channel = 0; channel < channelCount; ++channel) {
        for (std::size_t j = 0; j < count; ++j) loudest = std::max<std::int64_t>(loudest, std::abs(frames[channel][j]));
    }
}

// The threads and the vector unit the samples are rendered with, which change no byte.
RenderWork renderWork(const Run& run) { return {renderingThreads(settingsOf(run)), widestVectorUnit()}; }

// The floor and the tones over the rendering's frames, from a noise seeded afresh, into the file.
std::vector<std::uint64_t> renderInto(Run& run, Writing& writing, Rendering& rendering, std::span<const PlacedTone> tones) {
    NoiseStream noise = seedNoiseDraws(run.seed);
    const FinishedBlock finished = [&](std::uint64_t first, std::size_t count, const std::int16_t* const* frames) {
        writing.written = writing.written && writeFrames(writing.sink, writing.channelCount, count, frames);
        if (writing.loudest != nullptr) measureFrames(*writing.loudest, writing.channelCount, count, frames);
        showProgress(writing.progress, writing.framesBefore + first + count);
        return writing.written;
    };
    std::vector<std::uint64_t> clipped = renderPiece(rendering, tones, run.sound, noise, finished, nullptr, renderWork(run)).clipped;
    writing.framesBefore += rendering.size.samples;
    return clipped;
}

bool anyClipped(std::span<const Take> takes) {
    for (const Take& take : takes) {
        if (!describeClipping(take.clipped).empty()) return true;
    }
    return false;
}

// Header, then the takes given, a second of floor between them, each block as it is rendered; a
// failed write stops the rendering. Renamed into place unless --strict refuses clipped samples.
bool renderIntoFile(Run& run, std::span<Take> takes, Progress& progress, std::uint64_t framesBefore) {
    bufferReplacement(run.output, FileWriteBytes);
    Writing writing{[&run](const void* bytes, std::size_t size) { return writeReplacement(run.output, bytes, size) == 0; },
                    run.rendering.size.channelCount, progress, framesBefore};
    if (settingsOf(run).gain.kind == GainChoice::Kind::Peak) writing.loudest = &run.loudestWritten;
    writing.written = writeWavHeader(writing.sink, run.sound.sampleRate, writing.channelCount, 16,
                                     static_cast<std::uint32_t>(run.dataBytes));
    for (std::size_t i = 0; i < takes.size() && writing.written; ++i) {
        if (i > 0) renderInto(run, writing, run.gap, {});
        takes[i].clipped = renderInto(run, writing, run.rendering, takes[i].tones);
    }
    const bool refusedWhenStrict = writing.written && settingsOf(run).strict && anyClipped(takes);
    const bool committed = !refusedWhenStrict && commitReplacement(run.output) == 0;
    abandonReplacement(run.output);
    return committed;
}

// Under --strict, separate files are rendered once without keeping them, so that clipping in a
// later take cannot leave the earlier ones written.
bool clippedInSomeTake(Run& run) {
    for (Take& take : run.takes) {
        NoiseStream noise = seedNoiseDraws(run.seed);
        take.clipped = renderPiece(run.rendering, take.tones, run.sound, noise,
                                   [](std::uint64_t, std::size_t, const std::int16_t* const*) { return true; },
                                   nullptr, renderWork(run))
                           .clipped;
    }
    return anyClipped(run.takes);
}

// The seconds at which each take begins in the joined file.
std::vector<double> takeStarts(const Run& run) {
    std::vector<double> starts;
    const auto rate = static_cast<double>(run.sound.sampleRate);
    for (std::size_t i = 0; i < run.takes.size(); ++i) {
        starts.push_back(static_cast<double>(i * (run.rendering.size.samples + run.gap.size.samples)) / rate);
    }
    return starts;
}

Outcome failedWrite(Run& run) {
    if (run.output.failedStep == ReplacementStep::None) {  // written, but refused for its clipped samples
        reportRendering(run);
        return RunFailure::RefusedByStrict;
    }
    run.failure.error = run.output.error;
    return replacementFailure(run.output.failedStep);
}

Outcome writeJoined(Run& run, Progress& progress) {
    if (!renderIntoFile(run, run.takes, progress, 0)) return failedWrite(run);
    if (settingsOf(run).quiet) return std::nullopt;
    std::vector<const char*> names;
    for (const Take& take : run.takes) names.push_back(temperamentName(take.settings));
    PrintJoinedReport(run.outputName.c_str(), names, takeStarts(run));
    return std::nullopt;
}

Outcome writeEachTake(Run& run, Progress& progress) {
    if (settingsOf(run).strict && run.takes.size() > 1 && clippedInSomeTake(run)) {
        abandonReplacement(run.output);
        reportRendering(run);
        return RunFailure::RefusedByStrict;
    }
    for (std::size_t i = 0; i < run.takes.size(); ++i) {
        if (i > 0) {
            run.outputName = run.takes[i].outputName;
            if (const Outcome failed = openOutput(run)) return failed;
        }
        const std::uint64_t before = i * run.rendering.size.samples;
        if (!renderIntoFile(run, std::span<Take>(&run.takes[i], 1), progress, before)) return failedWrite(run);
        if (!settingsOf(run).quiet) PrintWrittenReport(run.outputName.c_str());
    }
    return std::nullopt;
}

// The gain, and the loudest sample it gave; below the level only where the notes are at their largest.
void sayPeakGain(const Run& run) {
    const double decibels = 20.0 * std::log10(run.sound.gain);
    const double reached = 20.0 * std::log10(static_cast<double>(run.loudestWritten) / 32767.0);
    diagnose("gain %+.2f dB (--gain=peak: the loudest sample %lld, %.2f dBFS%s)", decibels,
             static_cast<long long>(run.loudestWritten), reached,
             run.sound.gain == MaxPeakGain ? ", with every note at the largest amplitude a sample holds" : "");
}

// The header, then the rows of every take, span by span; a failed write ends the writing.
void writeIntervalRows(const Run& run, ReplacementFile& file) {
    const std::string header = intervalCsvHeader();
    bool written = writeReplacement(file, header.data(), header.size()) == 0;
    for (const Take& take : run.takes) {
        readIntervals(run.reading.list, take.tones, [&](const SpanReading& span) {
            if (!written) return;
            const std::string rows =
                intervalCsvRows(temperamentName(take.settings), run.reading.list, take.tones, std::span(&span, 1));
            written = writeReplacement(file, rows.data(), rows.size()) == 0;
        });
    }
}

}  // namespace

Outcome writeSoundFile(Run& run) {
    const std::uint64_t frames = run.joined ? fileFrames(run) : run.takes.size() * run.rendering.size.samples;
    Progress progress = startProgress(isatty(STDERR_FILENO) == 1 && !settingsOf(run).quiet, frames);
    const Outcome outcome = run.joined ? writeJoined(run, progress) : writeEachTake(run, progress);
    endProgress(progress);
    if (!outcome && settingsOf(run).gain.kind == GainChoice::Kind::Peak) sayPeakGain(run);
    return outcome;
}

void reportRendering(const Run& run) {
    for (const Take& take : run.takes) {
        const std::string clipping = describeClipping(take.clipped);
        if (clipping.empty()) continue;
        if (run.takes.size() == 1) {
            diagnose("%s", clipping.c_str());
        } else {
            diagnose("%s: %s", temperamentName(take.settings), clipping.c_str());
        }
    }
    for (const std::string& warning : run.pitchWarnings) diagnose("%s", warning.c_str());
}

Outcome writeIntervals(Run& run) {
    const Settings& settings = settingsOf(run);
    if (!writesIntervalFile(settings)) return std::nullopt;
    run.failure.outputName = settings.intervalsPath;
    ReplacementFile file;
    if (openReplacement(settings.intervalsPath.c_str(), file, NameOrigin::Given, run.inputs) != 0) {
        run.failure.error = errno;
        if (errno == ENOMEM) return RunFailure::MemoryRanOut;
        if (file.failedStep != ReplacementStep::Input) return RunFailure::IntervalsNotWritten;
        run.failure.input = file.input;
        return RunFailure::OutputIsTheInput;
    }
    bufferReplacement(file, FileWriteBytes);
    writeIntervalRows(run, file);  // a failed write keeps its reason for the commit, which refuses it
    if (commitReplacement(file) == 0) return std::nullopt;
    run.failure.error = file.error;
    return RunFailure::IntervalsNotWritten;
}
