// The title taken from the note list's path and the output file's name composed from it.
#include <cstring>

#include "velkaresonyth.h"

// Cuts the extension at the last "." of the file's own name, so that the sound file
// lands beside the note list even when a directory name holds a ".".
int getTitleFromFileName(const char* path, char* title) {
    if (path == nullptr || title == nullptr) return -1;
    const std::size_t length = std::strlen(path);
    if (length >= TitleBufferSize) return -1;
    std::memcpy(title, path, length + 1);
    char* fileName = std::strrchr(title, '/');
    char* lastDot = std::strrchr(fileName == nullptr ? title : fileName, '.');
    if (lastDot != nullptr) *lastDot = '\0';
    return 0;
}

// title "_" temperament ["HS" ["-"] digit] ".wav"; empty when the title is empty or too long.
void composeOutputName(const char* title, char* outputName) {
    outputName[0] = '\0';
    const std::size_t titleLength = std::strlen(title);
    if (titleLength == 0 || titleLength > MaxTitleBytesInName) return;
    char stretchSuffix[8] = "";
    if (HighSharp != 0.0f) {
        const int digit = truncateToInt32(std::fabs(static_cast<double>(HighSharp))) % 10;
        std::snprintf(stretchSuffix, sizeof stretchSuffix, "HS%s%d", HighSharp < 0.0f ? "-" : "", digit);
    }
    std::snprintf(outputName, OutputNameSize, "%s_%s%s.wav", title,
                  Tunings[static_cast<std::size_t>(MusicalTuning)].name, stretchSuffix);
}
