// The title taken from the note list's path, and the WAV file's name composed from it.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "app/settings.h"

inline constexpr std::size_t TitleBufferSize = 520;      // holds a path of at most 519 bytes
inline constexpr std::size_t MaxTitleBytesInName = 199;  // longer titles give no name

// The path without the last "." of its file name and what follows; -1 for an absent or overlong
// path, with nothing written.
int getTitleFromFileName(const char* path, std::string& title);
// title "_" temperamentName ["HS" ["-"] digit] soundSuffix ".wav"; empty when the title is empty
// or too long.
std::string composeOutputName(const std::string& title, const char* temperamentName, float highSharp,
                              std::string_view soundSuffix = {});
// The WAV file's name made from the title under the settings: with the tone and the rate when
// either was given, and the voicing after them when it was.
std::string outputNameOf(const Settings& settings, const std::string& title);
