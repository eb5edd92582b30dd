// One run: argument words, note list, banner and summary, rendering into the WAV file, reports.
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <memory>
#include <optional>

#include <fcntl.h>
#include <unistd.h>

#include "app/arguments.h"
#include "app/console.h"
#include "app/diagnostics.h"
#include "app/help.h"
#include "app/run_diagnostics.h"
#include "app/run_failures.h"
#include "files/replacement_file.h"
#include "synth/synth.h"
#include "wav/output_name.h"
#include "wav/wav_writer.h"

namespace {

struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

// Everything one run makes, step by step.
struct Run {
    const char* noteListPath = "";
    Settings settings;
    HeldDiagnostics held;
    FailureDetails failure;
    NoteReading reading;
    std::string outputName;
    std::uint64_t totalSamples = 0;
    std::uint64_t dataBytes = 0;
    ReplacementFile output;  // removed again on every way out short of the rename
    ChannelTable room;
    std::vector<PlacedTone> tones;
    std::vector<std::uint64_t> clipped;
};

using Outcome = std::optional<RunFailure>;

// A closed standard descriptor would be handed to the next file opened, and the console
// text would land inside the sound file; -1 when one of them cannot be filled.
int keepStandardDescriptorsOpen() {
    for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd) {
        if (fcntl(fd, F_GETFD) != -1) continue;
        const int opened = open("/dev/null", fd == STDIN_FILENO ? O_RDONLY : O_WRONLY);
        if (opened == fd) continue;
        if (opened >= 0) close(opened);
        if (fcntl(STDERR_FILENO, F_GETFD) != -1) diagnose("descriptor %d is closed and /dev/null cannot be opened", fd);
        return -1;
    }
    return 0;
}

bool workingDirectoryKnown() {
    char* directory = getcwd(nullptr, 0);
    std::free(directory);
    return directory != nullptr;
}

// Every word but the last, in order; a word not written exactly in one of its forms gets a line,
// shown after the banner.
Settings applyArgumentWords(int argc, char* argv[], HeldDiagnostics& held) {
    Settings settings;
    for (int i = 1; i < argc - 1; ++i) {
        applyArgumentWord(argv[i], settings);
        std::string description = describeArgumentWord(argv[i]);
        if (!description.empty()) held.hold(std::move(description));
    }
    return settings;
}

// The report line on standard output and the reasons on standard error; the run's status.
int fail(RunFailure failure, const Run& run) {
    const FailureTexts& texts = failureTexts(failure);
    std::printf(texts.report, run.noteListPath);
    for (const std::string& reason : texts.reasons(run.failure)) diagnose("%s", reason.c_str());
    return 1;
}

Outcome readNotes(Run& run) {
    run.failure.noteListPath = run.noteListPath;
    const File noteListFile{std::fopen(run.noteListPath, "r")};
    if (!noteListFile) {
        run.failure.error = errno;
        return RunFailure::NoteListNotOpened;
    }
    if (getTitleFromFileName(run.noteListPath, run.failure.title) != 0) return RunFailure::PathTooLong;
    run.reading = readNoteList(noteListFile.get(), run.settings.tempo);
    const std::string readingEnd = describeReadingEnd(run.reading.trace, run.reading.list.notes.size());
    if (!hasSoundingLength(run.reading.list)) {
        run.failure.why.push_back(describeEmptyReading(run.reading));
        if (!run.reading.list.notes.empty() && !readingEnd.empty()) run.failure.why.push_back(readingEnd);
        return RunFailure::NoSoundingLength;
    }
    if (!readingEnd.empty()) run.held.hold(readingEnd);
    return std::nullopt;
}

void reportSettings(Run& run) {
    PrintHeader(run.settings.pitchStandard);
    PrintSummary(run.settings, run.reading.list.endTime);
    run.held.release();
}

// The output's name and its temporary file beside it, and the room the samples need.
Outcome prepareOutput(Run& run) {
    const NoteList& list = run.reading.list;
    run.totalSamples = list.endTime * SamplesPerMs;
    run.outputName = composeOutputName(run.failure.title, temperamentName(run.settings), run.settings.highSharp);
    run.dataBytes = run.totalSamples * static_cast<std::uint64_t>(list.channelCount) * 2;
    run.failure.outputName = run.outputName;
    run.failure.endTime = list.endTime;
    run.failure.channelCount = list.channelCount;
    run.failure.dataBytes = run.dataBytes;
    if (run.dataBytes > MaxWavDataBytes) return RunFailure::TooLongForWav;
    if (openReplacement(run.outputName.c_str(), run.output) != 0) {
        run.failure.error = errno;
        if (run.outputName.empty()) return run.failure.title.empty() ? RunFailure::NoOutputName : RunFailure::TitleTooLong;
        run.failure.outputDirectory = replacementDirectory(run.output);
        if (directoryRefused(run.output)) return RunFailure::OutputDirectoryNotWritable;
        return run.failure.error == EEXIST ? RunFailure::OutputNotReplaceable : RunFailure::OutputNotOpened;
    }
    if (reserveChannels(run.room, list.channelCount, run.totalSamples) != 0) return RunFailure::NotEnoughMemory;
    return std::nullopt;
}

void reportNotes(Run& run) {
    run.tones = placeTones(run.reading.list, pitchRulesOf(run.settings), run.totalSamples);
    PrintNoteTableHeader();
    for (std::size_t i = 0; i < run.tones.size(); ++i) PrintNoteLine(run.reading.list.notes[i], run.tones[i]);
}

// Header, then every block of frames as it is rendered; a failed write stops the rendering.
bool renderIntoFile(Run& run, unsigned seed) {
    // Blocks of a few thousand samples reach the file in writes of this size.
    std::vector<char> streamBuffer(std::size_t{1} << 18);
    std::FILE* file = run.output.stream;
    std::setvbuf(file, streamBuffer.data(), _IOFBF, streamBuffer.size());
    const int channelCount = run.reading.list.channelCount;
    bool written = writeWavHeader(file, SampleRate, channelCount, 16, static_cast<std::uint32_t>(run.dataBytes)) == 0;
    NoiseStream noise = seedNoiseDraws(seed);
    run.clipped = renderFloorAndNotes(run.tones, run.room, run.totalSamples, noise,
                                      [&](std::uint64_t, std::size_t count, const std::int16_t* const* frames) {
                                          written = written && writeFrames(file, channelCount, count, frames);
                                          return written;
                                      });
    if (!written) {
        run.output.failedStep = ReplacementStep::Write;
        run.output.error = errno;
    }
    const bool committed = written && commitReplacement(run.output) == 0;
    abandonReplacement(run.output);  // closes the stream before its buffer goes
    return committed;
}

Outcome writeSoundFile(Run& run, unsigned seed) {
    if (renderIntoFile(run, seed)) {
        PrintWrittenReport(run.outputName.c_str());
        return std::nullopt;
    }
    run.failure.error = run.output.error;
    return replacementFailure(run.output.failedStep);
}

void reportRendering(const Run& run) {
    const std::string clipping = describeClipping(run.clipped);
    if (!clipping.empty()) diagnose("%s", clipping.c_str());
    const std::string folding = describeFolding(run.tones, run.reading.trace);
    if (!folding.empty()) diagnose("%s", folding.c_str());
}

// Held diagnostics are shown at the latest when the run ends, whichever way it ends.
struct ReleasedAtEnd {
    HeldDiagnostics& held;
    ~ReleasedAtEnd() { held.release(); }
};

}  // namespace

int main(int argc, char* argv[]) {
    if (keepStandardDescriptorsOpen() != 0) return 1;  // nothing can be shown, nothing is written
    std::signal(SIGPIPE, SIG_IGN);  // a closed pipe on the console must not stop the WAV file
    if (argc < 2) {
        PrintHeader(Settings{}.pitchStandard);
        PrintNotice(argv[0]);
        return 1;
    }
    if (argc == 2 && PrintHelpOrVersion(argv[1])) return 0;
    Run run;
    const ReleasedAtEnd heldUntilTheEnd{run.held};
    run.noteListPath = argv[argc - 1];
    run.failure.wordCount = argc - 1;
    run.settings = applyArgumentWords(argc, argv, run.held);
    if (!workingDirectoryKnown()) {
        std::perror("Unable to get current working directory");
        return 1;
    }
    if (const Outcome failed = readNotes(run)) return fail(*failed, run);
    reportSettings(run);
    if (const Outcome failed = prepareOutput(run)) return fail(*failed, run);
    reportNotes(run);
    const auto seed = static_cast<unsigned>(static_cast<std::uint32_t>(std::time(nullptr)));
    if (const Outcome failed = writeSoundFile(run, seed)) return fail(*failed, run);
    reportRendering(run);
    return 0;
}
