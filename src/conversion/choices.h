// The choices both programs make of a MIDI file: its tracks and channels, the right channel, the
// drums, the pedal, a window in time, a transposition and the file's own tuning; one parser of
// their values, and the selection they ask for.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "midi/note_selection.h"
#include "midi/number_set.h"

struct MidiChoices {
    bool tracksGiven = false;
    NumberSet tracks;  // by track index: track 1 is bit 0
    std::uint16_t channels = 0xFFFF;
    bool channelsGiven = false;  // a list naming channel 10 keeps the drums
    NumberSet rightTracks;
    std::uint16_t rightChannels = 0;
    bool drums = false;
    bool pedal = false;
    std::uint64_t fromUs = 0;
    std::uint64_t toUs = UINT64_MAX;
    int transpose = 0;
    bool fileTuning = true;  // the file's bends and tuning messages followed
};

enum class ChoiceId : std::uint8_t { Tracks, Channels, Right, Drums, Pedal, From, To, Transpose, FileTuning };

struct ChoiceWord {
    std::string_view name;  // "--name"
    ChoiceId id;
    bool takesValue;
};

// In the order both programs' help shows them.
inline constexpr std::array<ChoiceWord, 9> ChoiceWords{{
    {"--tracks", ChoiceId::Tracks, true},
    {"--channels", ChoiceId::Channels, true},
    {"--right", ChoiceId::Right, true},
    {"--drums", ChoiceId::Drums, false},
    {"--pedal", ChoiceId::Pedal, false},
    {"--from", ChoiceId::From, true},
    {"--to", ChoiceId::To, true},
    {"--transpose", ChoiceId::Transpose, true},
    {"--file-tuning", ChoiceId::FileTuning, true},
}};

// The values --file-tuning takes, the default first.
inline constexpr std::array<std::string_view, 2> OnOff{"on", "off"};

enum class ChoiceFault : std::uint8_t {
    BadTrackList,
    BadChannelList,
    BadRightList,
    BadTime,
    BadTranspose,
    BadOnOff,
    EmptyWindow,
    TrackNotInFile,
};
inline constexpr std::size_t ChoiceFaultCount = 8;

// Arguments, in this order: the option, the value; a value the user gave comes quoted.
inline constexpr std::array<const char*, ChoiceFaultCount> ChoiceFaultFormats{{
    "%s %s: not a list of track numbers from 1, such as 1,3-5",
    "%s %s: not a list of channels from 1 to 16, such as 1,3-5",
    "%s %s: not tracks as t2,3 nor channels as c2",
    "%s %s: not a time in seconds or m:ss.s",
    "%s %s: not a whole number from -127 to 127",
    "%s %s: not on nor off",
    "%s must come after --from",
    "%s %s: no such track in the file",
}};
static_assert(static_cast<std::size_t>(ChoiceFault::TrackNotInFile) + 1 == ChoiceFaultCount);

const ChoiceWord* findChoice(std::string_view name);
// Applies the value (empty for a flag) to the choices; 0, or -1 with fault set.
int applyChoice(ChoiceId id, std::string_view value, MidiChoices& choices, ChoiceFault& fault);
// The window is not empty; 0, or -1 with fault set.
int checkWindow(const MidiChoices& choices, ChoiceFault& fault);

// A track chosen that the file lacks: the option that named it and the track's number.
struct MissingTrack {
    std::string option;
    std::string number;
};
// The selection the choices ask for in a file of trackCount tracks; -1 for a track it lacks, the
// lowest one past the file's tracks named.
int selectionFromChoices(const MidiChoices& choices, std::size_t trackCount, Selection& selection, MissingTrack& missing);
