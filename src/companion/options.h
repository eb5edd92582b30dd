// The companion's command line: options, their values, and the selection they ask for.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "midi/note_selection.h"
#include "midi/number_set.h"
#include "notes/note_list_contract.h"

struct Options {
    const char* inputPath = nullptr;
    const char* outputPath = nullptr;  // null: standard output
    const char* scalePath = nullptr;
    const char* mapPath = nullptr;
    bool help = false;
    bool version = false;
    bool list = false;
    bool truncate = false;
    bool pedal = false;
    bool drums = false;
    bool tracksGiven = false;
    NumberSet tracks;  // by track index: track 1 is bit 0
    std::uint16_t channels = 0xFFFF;
    bool channelsGiven = false;  // a list naming channel 10 keeps the drums
    NumberSet rightTracks;
    std::uint16_t rightChannels = 0;
    std::uint64_t fromUs = 0;
    std::uint64_t toUs = UINT64_MAX;
    int transpose = 0;
    std::size_t capacity = DefaultNoteCapacity;  // notes the note list may hold
};

enum class UsageFault : std::uint8_t {
    UnknownOption,
    MissingValue,
    BadTrackList,
    BadChannelList,
    BadRightList,
    BadTime,
    BadTranspose,
    BadMaxNotes,
    NoInput,
    SecondInput,
    EmptyWindow,
    MapWithoutScale,
    TrackNotInFile
};
inline constexpr std::size_t UsageFaultCount = 13;

struct UsageError {
    UsageFault fault = UsageFault::NoInput;
    std::string option;  // the option or word concerned
    std::string value;
};

// What --help says of each option: its forms, with its value, and its description, whose lines
// are separated by "\n".
struct CompanionOptionHelp {
    const char* forms;
    const char* text;
};
std::vector<CompanionOptionHelp> companionOptionHelp();

int parseOptions(int argc, const char* const* argv, Options& options, UsageError& error);
// The selection the options ask for in a file of trackCount tracks; -1 for a track it lacks.
int selectionFromOptions(const Options& options, std::size_t trackCount, Selection& selection, UsageError& error);
