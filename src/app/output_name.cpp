// The title taken from the note list's path and the output file's name composed from it.
#include "app/output_name.h"

#include <cmath>
#include <cstring>

#include "app/options.h"
#include "numeric/conversions.h"

// Cuts the extension at the last "." of the file's own name, so that the sound file
// lands beside the note list even when a directory name holds a ".".
int getTitleFromFileName(const char* path, std::string& title) {
    if (path == nullptr) return -1;
    const std::size_t length = std::strlen(path);
    if (length >= TitleBufferSize) return -1;
    title.assign(path, length);
    const std::size_t slash = title.rfind('/');
    const std::size_t lastDot = title.rfind('.');
    if (lastDot != std::string::npos && (slash == std::string::npos || lastDot > slash)) title.resize(lastDot);
    return 0;
}

std::string composeOutputName(const std::string& title, const char* temperamentName, float highSharp,
                              std::string_view soundSuffix) {
    if (title.empty() || title.size() > MaxTitleBytesInName) return {};
    std::string name = title + "_" + temperamentName;
    if (highSharp != 0.0f) {
        const int digit = truncateToInt32(std::fabs(static_cast<double>(highSharp))) % 10;
        name += std::string("HS") + (highSharp < 0.0f ? "-" : "") + std::to_string(digit);
    }
    return name.append(soundSuffix) + ".wav";
}

std::string outputNameOf(const Settings& settings, const std::string& title) {
    std::string sound;
    if (settings.soundNamed || settings.voicingNamed) {
        sound = std::string("_") + toneName(settings.tone) + "_" + std::to_string(settings.sampleRate);
    }
    if (settings.voicingNamed) sound += std::string("_") + voicingName(settings.voicing);
    return composeOutputName(title, temperamentName(settings), settings.highSharp, sound);
}
