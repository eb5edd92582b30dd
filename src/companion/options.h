// The companion's command line: options, their values, and the selection they ask for.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "conversion/choices.h"
#include "midi/note_selection.h"
#include "notes/note_list_contract.h"

// How --retune writes the MIDI file: each note's deviation by pitch bend on a channel of its own,
// or the notes as they are after the tuning messages.
enum class RetuneForm : std::uint8_t { None, Bends, Mts };

struct Options {
    const char* inputPath = nullptr;
    const char* outputPath = nullptr;  // null: standard output
    const char* scalePath = nullptr;
    const char* mapPath = nullptr;
    bool help = false;
    bool version = false;
    bool list = false;
    bool truncate = false;
    bool quiet = false;  // warnings and failures only
    MidiChoices choices;
    std::size_t capacity = DefaultNoteCapacity;  // notes the note list may hold
    const char* temperament = nullptr;  // a code, a library name or a .scl file
    bool listTemperaments = false;      // --temperament list: the names, and nothing else
    int key = 0;                        // pitch class the temperament is laid in
    bool keyGiven = false;
    float pitchStandard = 440.0f;       // Hz of A4
    bool pitchStandardGiven = false;
    RetuneForm retune = RetuneForm::None;
    const char* exportPath = nullptr;   // the tuning file to write
    std::uint32_t selectionGiven = 0;   // bit i: the i-th option of the note list's choices was given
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
    TrackNotInFile,
    BadTemperament,
    TwoTemperaments,
    BadKey,
    BadPitchStandard,
    NeedsTemperament,
    MapWithoutScaleFile,
    BadRetune,
    RetuneWithoutOutput,
    NotWithRetune,
    BadExport,
    BadOnOff
};
inline constexpr std::size_t UsageFaultCount = 24;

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
// The values a fault's text names besides the option and its own value: ranges, extensions.
std::string usageFaultValues(UsageFault fault);

int parseOptions(int argc, const char* const* argv, Options& options, UsageError& error);
// The selection the options ask for in a file of trackCount tracks; -1 for a track it lacks.
int selectionFromOptions(const Options& options, std::size_t trackCount, Selection& selection, UsageError& error);
