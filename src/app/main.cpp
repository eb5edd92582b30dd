// One run: argument words, note list, banner and summary, rendering, the WAV file.
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <memory>

#include <fcntl.h>
#include <unistd.h>

#include "replacement_file.h"
#include "velkaresonyth.h"

namespace {

struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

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

// Words not written exactly in one of their forms get a line each, shown after the banner.
void applyArgumentWords(int argc, char* argv[]) {
    for (int i = 1; i < argc - 1; ++i) {
        applyArgumentWord(argv[i]);
        const std::string description = describeArgumentWord(argv[i]);
        if (!description.empty()) holdDiagnostic("%s", description.c_str());
    }
}

// Held diagnostics are shown at the latest when the run ends, whichever way it ends.
struct HeldDiagnosticsShownAtEnd {
    ~HeldDiagnosticsShownAtEnd() { releaseDiagnostics(); }
};

void diagnoseNoOutputName(const char* noteListPath, const char* title) {
    if (title[0] == '\0') {
        diagnose("the path %s leaves an empty title before its last \".\", so the WAV file has no name",
                 quotedText(noteListPath).c_str());
    } else {
        diagnose("the title %s is %zu bytes long; a WAV file's name takes at most %zu", quotedText(title).c_str(),
                 std::strlen(title), MaxTitleBytesInName);
    }
}

void diagnoseOpenForWriting(const char* outputName, int error) {
    if (error == EEXIST) {
        diagnose("cannot replace %s: it is not a regular file", quotedText(outputName).c_str());
    } else {
        diagnose("cannot open %s for writing: %s", quotedText(outputName).c_str(), std::strerror(error));
    }
}

void diagnoseWriteFailure(const ReplacementFile& file, const char* outputName) {
    const std::string name = quotedText(outputName);
    const char* step = file.failedStep == nullptr ? "write" : file.failedStep;
    if (std::strcmp(step, "rename") == 0) {
        diagnose("renaming the finished file onto %s failed: %s", name.c_str(), std::strerror(file.error));
    } else if (std::strcmp(step, "sync") == 0) {
        diagnose("syncing %s to the disk failed: %s", name.c_str(), std::strerror(file.error));
    } else if (std::strcmp(step, "close") == 0) {
        diagnose("closing %s failed: %s", name.c_str(), std::strerror(file.error));
    } else {
        diagnose("writing %s failed: %s", name.c_str(), std::strerror(file.error));
    }
}

void diagnoseRendering(const std::vector<std::uint64_t>& clipped, const NoteList& noteList, const ReadingTrace& trace) {
    const std::string clipping = describeClipping(clipped);
    if (!clipping.empty()) diagnose("%s", clipping.c_str());
    const std::string folding = describeFolding(noteList, trace);
    if (!folding.empty()) diagnose("%s", folding.c_str());
}

}  // namespace

int main(int argc, char* argv[]) {
    if (keepStandardDescriptorsOpen() != 0) return 1;  // nothing can be shown, nothing is written
    std::signal(SIGPIPE, SIG_IGN);  // a closed pipe on the console must not stop the WAV file
    if (argc < 2) {
        PrintHeader();
        PrintNotice(argv[0]);
        return 1;
    }
    if (argc == 2 && PrintHelpOrVersion(argv[1])) return 0;
    const HeldDiagnosticsShownAtEnd heldDiagnostics;
    applyArgumentWords(argc, argv);
    if (!workingDirectoryKnown()) {
        std::perror("Unable to get current working directory");
        return 1;
    }
    const char* noteListPath = argv[argc - 1];
    File noteListFile{std::fopen(noteListPath, "r")};
    if (!noteListFile) {
        const int error = errno;
        std::printf("Could not open the file for reading: (%s).\n", noteListPath);
        diagnose("cannot open %s for reading: %s", quotedText(noteListPath).c_str(), std::strerror(error));
        if (const std::string hint = describeUnopenedLastWord(argc - 1, noteListPath); !hint.empty()) diagnose("%s", hint.c_str());
        return 1;
    }
    static char title[TitleBufferSize];
    if (getTitleFromFileName(noteListPath, title) != 0) {
        std::printf("Could not read the filename.\n");
        diagnose("the path is %zu bytes long; at most %zu are taken", std::strlen(noteListPath), TitleBufferSize - 1);
        return 1;
    }
    static NoteList noteList;
    static ReadingTrace trace;
    const int read = readNoteList(noteListFile.get(), noteList, &trace);
    const std::string readingEnd = describeReadingEnd(trace, noteList.count);
    if (read != 0) {
        std::printf("Could not read the data.\n");
        diagnose("%s", describeEmptyReading(trace, noteList).c_str());
        if (noteList.count > 0 && !readingEnd.empty()) diagnose("%s", readingEnd.c_str());
        return 1;
    }
    noteListFile.reset();
    if (!readingEnd.empty()) holdDiagnostic("%s", readingEnd.c_str());

    PrintHeader();
    PrintSummary(noteList.endTime);
    releaseDiagnostics();
    const std::uint64_t totalSamples = noteList.endTime * SampleRate / 1000;
    static char outputName[OutputNameSize];
    composeOutputName(title, outputName);
    const std::uint64_t dataBytes = totalSamples * static_cast<std::uint64_t>(TotalChannels) * 2;
    if (dataBytes > MaxWavDataBytes) {
        std::printf("The piece is too long for a WAV file.\n");
        diagnose("the piece lasts %llu ms; a WAV file holds at most %llu ms in mono, %llu ms in stereo",
                 static_cast<unsigned long long>(noteList.endTime), MaxWavDataBytes / 8ull, MaxWavDataBytes / 16ull);
        return 1;
    }
    ReplacementFile outputFile;  // removed again on every way out short of the rename
    if (openReplacement(outputName, outputFile) != 0) {
        const int error = errno;
        std::printf("Could not open the file for writing.\n");
        if (outputName[0] == '\0') {
            diagnoseNoOutputName(noteListPath, title);
        } else {
            diagnoseOpenForWriting(outputName, error);
        }
        return 1;
    }

    ChannelTable channels;
    if (reserveChannels(channels, TotalChannels, totalSamples) != 0) {
        std::printf("Not enough memory for the samples of this piece.\n");
        diagnose("the samples need %llu bytes (%d channel%s of %llu ms), more memory than is available",
                 static_cast<unsigned long long>(dataBytes), TotalChannels, TotalChannels == 1 ? "" : "s",
                 static_cast<unsigned long long>(noteList.endTime));
        return 1;
    }
    seedBackgroundFloor();
    PrintNoteTableHeader();
    std::vector<std::uint64_t> clipped;
    if (renderSoundFile(outputFile, noteList, channels, TotalChannels, dataBytes, outputName, &clipped) != 0) {
        diagnoseWriteFailure(outputFile, outputName);
        return 1;
    }
    diagnoseRendering(clipped, noteList, trace);
    return 0;
}
