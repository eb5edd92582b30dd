// A MIDI file where the note list goes: its notes chosen as the companion chooses them, each as
// the companion's note list would hold it, with the strength, the bend and the tuning the file
// gives it.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "app/settings.h"
#include "notes/note_list.h"

struct MidiReading {
    NoteReading reading;                 // one line of the companion's note list for each note
    std::vector<std::string> warnings;   // the companion's, one line each
    std::vector<std::string> notices;    // what is said that is no warning
    std::vector<std::string> refusal;    // why the file gives no piece; empty when it gives one
};

MidiReading readMidiNotes(std::span<const std::uint8_t> bytes, const char* path, const Settings& settings);
