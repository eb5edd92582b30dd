// The companion's input files, each read whole as the files room reads one: the MIDI file and the
// Scala files, and the most each may hold.
#pragma once

#include <cstddef>

#include "files/whole_file.h"
#include "midi/midi_file.h"
#include "scala/scala.h"

inline constexpr std::size_t MaxInputBytes = MaxMidiFileBytes;
inline constexpr std::size_t MaxScalaBytes = MaxScalaFileBytes;

using InputResult = WholeFileResult;
