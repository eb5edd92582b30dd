// Each take rendered into its file, or every take into one, renamed into place; the intervals
// written as CSV.
#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstdio>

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
constexpr std::size_t StreamBufferBytes = std::size_t{1} << 18;

// Where the frames of one file go; the reason is taken at the failing write, before the
// progress line or the cleanup can change errno.
struct Writing {
    std::FILE* file;
    int channelCount;
    Progress& progress;
    std::uint64_t framesBefore = 0;  // written to the file by the pieces before
    bool written = true;
    int writeError = 0;
    std::int64_t* loudest = nullptr;  // the largest sample's size, where it is asked for
};

void measureFrames(std::int64_t& loudest, int channelCount, std::size_t count, const std::int16_t* const* frames) {
    for (int channel = 0; channel < channelCount; ++channel) {
        for (std::size_t j = 0; j < count; ++j) loudest = std::max<std::int64_t>(loudest, std::abs(frames[channel][j]));
    }
}

// The floor and the tones over samples frames, from a noise seeded afresh, into the file.
std::vector<std::uint64_t> renderInto(Run& run, Writing& writing, std::span<const PlacedTone> tones,
                                      std::uint64_t samples) {
    NoiseStream noise = seedNoiseDraws(run.seed);
    std::vector<std::uint64_t> clipped =
        renderFloorAndNotes(tones, run.room, samples, run.sound, noise,
                            [&](std::uint64_t first, std::size_t count, const std::int16_t* const* frames) {
                                if (writing.written && !writeFrames(writing.file, writing.channelCount, count, frames)) {
                                    writing.written = false;
                                    writing.writeError = errno;
                                }
                                if (writing.loudest != nullptr) measureFrames(*writing.loudest, writing.channelCount, count, frames);
                                showProgress(writing.progress, writing.framesBefore + first + count);
                                return writing.written;
                            });
    writing.framesBefore += samples;
    return clipped;
}

bool anyClipped(const Run& run) {
    for (const Take& take : run.takes) {
        if (!describeClipping(take.clipped).empty()) return true;
    }
    return false;
}

// Header, then the takes given, a second of floor between them, each block as it is rendered; a
// failed write stops the rendering. Renamed into place unless --strict refuses clipped samples.
bool renderIntoFile(Run& run, std::span<Take> takes, Progress& progress, std::uint64_t framesBefore) {
    std::vector<char> streamBuffer(StreamBufferBytes);
    std::FILE* file = run.output.stream;
    std::setvbuf(file, streamBuffer.data(), _IOFBF, streamBuffer.size());
    Writing writing{file, run.reading.list.channelCount, progress, framesBefore};
    if (settingsOf(run).gain.kind == GainChoice::Kind::Peak) writing.loudest = &run.loudestWritten;
    writing.written = writeWavHeader(file, run.sound.sampleRate, writing.channelCount, 16,
                                     static_cast<std::uint32_t>(run.dataBytes)) == 0;
    if (!writing.written) writing.writeError = errno;
    for (std::size_t i = 0; i < takes.size() && writing.written; ++i) {
        if (i > 0) renderInto(run, writing, {}, gapFrames(run));
        takes[i].clipped = renderInto(run, writing, takes[i].tones, run.totalSamples);
    }
    if (!writing.written) {
        run.output.failedStep = ReplacementStep::Write;
        run.output.error = writing.writeError;
    }
    const bool committed = writing.written && !(settingsOf(run).strict && anyClipped(run)) && commitReplacement(run.output) == 0;
    abandonReplacement(run.output);  // closes the stream before its buffer goes
    return committed;
}

// Under --strict, separate files are rendered once without keeping them, so that clipping in a
// later take cannot leave the earlier ones written.
bool clippedInSomeTake(Run& run) {
    for (Take& take : run.takes) {
        NoiseStream noise = seedNoiseDraws(run.seed);
        take.clipped = renderFloorAndNotes(take.tones, run.room, run.totalSamples, run.sound, noise,
                                           [](std::uint64_t, std::size_t, const std::int16_t* const*) { return true; });
    }
    return anyClipped(run);
}

// The seconds at which each take begins in the joined file.
std::vector<double> takeStarts(const Run& run) {
    std::vector<double> starts;
    const auto rate = static_cast<double>(run.sound.sampleRate);
    for (std::size_t i = 0; i < run.takes.size(); ++i) {
        starts.push_back(static_cast<double>(i * (run.totalSamples + gapFrames(run))) / rate);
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
        if (!renderIntoFile(run, std::span<Take>(&run.takes[i], 1), progress, i * run.totalSamples)) return failedWrite(run);
        if (!settingsOf(run).quiet) PrintWrittenReport(run.outputName.c_str());
    }
    return std::nullopt;
}

// The gain, and the loudest sample it gave; below the level only where the notes are at their largest.
void sayPeakGain(const Run& run) {
    const double decibels = 20.0 * std::log10(run.gain);
    const double reached = 20.0 * std::log10(static_cast<double>(run.loudestWritten) / 32767.0);
    diagnose("gain %+.2f dB (--gain=peak: the loudest sample %lld, %.2f dBFS%s)", decibels,
             static_cast<long long>(run.loudestWritten), reached,
             run.gain == MaxPeakGain ? ", with every note at the largest amplitude a sample holds" : "");
}

// The rows of every take in one text; the header first.
std::string intervalsCsv(const Run& run) {
    std::string csv = intervalCsvHeader();
    for (const Take& take : run.takes) {
        csv += intervalCsvRows(temperamentName(take.settings), run.reading.list, take.tones, take.spans);
    }
    return csv;
}

}  // namespace

Outcome writeSoundFile(Run& run) {
    const std::uint64_t frames = run.joined ? fileFrames(run) : run.takes.size() * run.totalSamples;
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
    for (const std::string& warning : pitchWarnings(run)) diagnose("%s", warning.c_str());
}

Outcome writeIntervals(Run& run) {
    const Settings& settings = settingsOf(run);
    if (!settings.intervals || settings.intervalsPath.empty()) return std::nullopt;
    run.failure.outputName = settings.intervalsPath;
    const std::string csv = intervalsCsv(run);
    const char* input = run.line.readsStandardInput ? nullptr : run.line.noteListPath;
    ReplacementFile file;
    const bool written = openReplacement(settings.intervalsPath.c_str(), file, NameOrigin::Given, input) == 0 &&
                         writeReplacement(file, csv.data(), csv.size()) == 0 && commitReplacement(file) == 0;
    if (written) return std::nullopt;
    run.failure.error = file.error != 0 ? file.error : errno;
    return RunFailure::IntervalsNotWritten;
}
