// Reading an input file whole, with its size checked before anything is allocated for it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "midi/midi_file.h"
#include "scala/scala.h"

inline constexpr std::size_t MaxInputBytes = MaxMidiFileBytes;
inline constexpr std::size_t MaxScalaBytes = MaxScalaFileBytes;

enum class InputResult : std::uint8_t { Read, Failed, TooLarge };

// The whole file, or standard input for "-", refused before it is read when it holds more than maxBytes.
InputResult readInputFile(const char* path, std::size_t maxBytes, std::vector<std::uint8_t>& bytes,
                          int& errorNumber);
