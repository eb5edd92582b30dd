// The command line: options (beginning with "--", or -o and -q), the argument words and the note
// list, which is always the last word.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "app/settings.h"
#include "conversion/choices.h"
#include "files/input_files.h"

enum class OptionFault : unsigned char {
    UnknownOption,
    MissingValue,
    FlagWithValue,
    BadGain,
    BadMaxNotes,
    BadSeed,
    BadRate,
    BadTone,
    BadThreads,
    BadVoicing,
    EmptyOutput,
    StandardInputWithoutOutput,
    BadTemperament,
    TwoTemperaments,
    MapWithoutScale,
    BadPeakGain,
    BadCompare,
    CompareAndTemperament,
    BadChoice,  // a value of the choices the companion shares
    BadVelocity,
};
inline constexpr std::size_t OptionFaultCount = 20;

struct OptionError {
    OptionFault fault = OptionFault::UnknownOption;
    std::string option;  // as written
    std::string value;
    ChoiceFault choice = ChoiceFault::BadTrackList;  // for BadChoice
};

// Each option as the help, the manual and the completions name it, from the table the parser reads.
struct OptionListing {
    std::string name;   // "--name"
    std::string brief;  // "-o", or empty
    bool takesValue;
    std::string forms;  // as the user writes it, with its value
    std::string text;   // the help's description, its values included
    std::vector<std::string> values;  // the values it takes where they are a list, or the usual ones of a
                                      // range, the default first
};
std::vector<OptionListing> listOptions();

struct CommandLine {
    Settings settings;
    const char* noteListPath = "";
    bool readsStandardInput = false;       // the note list "-"
    std::vector<std::string> wordNotes;    // what was done with words not written in their exact forms
    std::vector<std::string> tuningWords;  // the words that set the temperament, the key or the stretch
    std::vector<std::string> temperamentWords;  // of those, the ones that set the temperament
    std::vector<std::string> keyWords;          // and the ones that set the key
    bool listsTemperaments = false;             // --temperament=list: the names, and nothing else
    std::vector<std::string> midiOptions;  // the options given that only a MIDI file takes, in order
};

// Reads every word from word 1 on; 0, or -1 with error set.
int readCommandLine(int argc, const char* const* argv, CommandLine& line, OptionError& error);
// The one line that says what is wrong with the command line.
std::string describeOptionError(const OptionError& error);
// The tone's and the voicing's names as --tone and --voicing take them.
const char* toneName(Tone tone);
const char* voicingName(Voicing voicing);

// The temperament that --temperament or --scl with --kbm chooses, their files read and added to
// the inputs, in place of the words'; what the words then change no more is noted. 0, or -1 with
// why set.
int settleTemperament(CommandLine& line, InputFiles& inputs, std::string& why);
