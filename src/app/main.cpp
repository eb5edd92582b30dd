// One run: argument words, note list, banner and summary, rendering, the WAV file.
#include <csignal>
#include <cstdlib>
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
        return -1;
    }
    return 0;
}

bool workingDirectoryKnown() {
    char* directory = getcwd(nullptr, 0);
    std::free(directory);
    return directory != nullptr;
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
    for (int i = 1; i < argc - 1; ++i) applyArgumentWord(argv[i]);
    if (!workingDirectoryKnown()) {
        std::perror("Unable to get current working directory");
        return 1;
    }
    const char* noteListPath = argv[argc - 1];
    File noteListFile{std::fopen(noteListPath, "r")};
    if (!noteListFile) {
        std::printf("Could not open the file for reading: (%s).\n", noteListPath);
        return 1;
    }
    static char title[TitleBufferSize];
    if (getTitleFromFileName(noteListPath, title) != 0) {
        std::printf("Could not read the filename.\n");
        return 1;
    }
    static NoteList noteList;
    if (readNoteList(noteListFile.get(), noteList) != 0) {
        std::printf("Could not read the data.\n");
        return 1;
    }
    noteListFile.reset();

    PrintHeader();
    PrintSummary(noteList.endTime);
    const std::uint64_t totalSamples = noteList.endTime * SampleRate / 1000;
    static char outputName[OutputNameSize];
    composeOutputName(title, outputName);
    const std::uint64_t dataBytes = totalSamples * static_cast<std::uint64_t>(TotalChannels) * 2;
    if (dataBytes > MaxWavDataBytes) {
        std::printf("The piece is too long for a WAV file.\n");
        return 1;
    }
    ReplacementFile outputFile;  // removed again on every way out short of the rename
    if (openReplacement(outputName, outputFile) != 0) {
        std::printf("Could not open the file for writing.\n");
        return 1;
    }

    ChannelTable channels;
    if (reserveChannels(channels, TotalChannels, totalSamples) != 0) {
        std::printf("Not enough memory for the samples of this piece.\n");
        return 1;
    }
    seedBackgroundFloor();
    PrintNoteTableHeader();
    const int written = renderSoundFile(outputFile, noteList, channels, TotalChannels, dataBytes, outputName);
    return written == 0 ? 0 : 1;
}
