// The settings of one run, as the argument words and the options leave them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "conversion/choices.h"
#include "tuning/temperament_choice.h"
#include "notes/note_list_contract.h"
#include "synth/sound.h"
#include "tuning/pitch.h"

// How loud the notes are: at full amplitude, scaled by a number of decibels, scaled so that none
// can clip, or scaled so that the loudest sample reaches a level.
struct GainChoice {
    enum class Kind : unsigned char { Full, Decibels, Automatic, Peak } kind = Kind::Full;
    double decibels = 0.0;  // at most 0: the scale for Decibels, the loudest sample's dBFS for Peak
};
inline constexpr double DefaultPeakDecibels = -1.0;
// Below this the floor's 3 units and the notes' truncations weigh on the level: 32 of 32767.
inline constexpr double QuietestPeakDecibels = -60.0;

struct Settings {
    // The words before the note list.
    float pitchStandard = 440.0f;  // Hz of A4
    float highSharp = 0.0f;        // octave stretch, cents per octave
    float tempo = 1.0f;            // factor on every onset and duration; above 1 slower
    int referencePitch = 0;        // pitch class of the key, 0 = C
    int temperament = 0;           // row of Tunings, 0 = equal temperament
    std::optional<ScaleTuning> scale;  // in place of the row: a scale of the library or of a Scala file
    // The options.
    GainChoice gain;
    std::size_t noteCapacity = DefaultNoteCapacity;
    bool noteCapacityGiven = false;      // a MIDI file then holds at most noteCapacity notes
    std::string outputPath;              // empty: the name made from the note list's
    std::optional<std::uint32_t> seed;   // none: the clock seeds the floor
    bool quiet = false;                  // no report on standard output
    bool strict = false;                 // any warning ends the run without a file
    int sampleRate = SampleRate;
    Tone tone = Tone::Sine;
    std::string temperamentOption;  // --temperament as given; empty: the words choose
    std::string scalePath;        // --scl
    std::string mapPath;          // --kbm
    bool soundNamed = false;             // --tone or --rate given: the output name carries both
    bool voicingNamed = false;           // --voicing given: the output name carries it after them
    bool intervals = false;              // the intervals of every chord, and the verdict
    std::string intervalsPath;           // empty: the table on standard output, else CSV in this file
    std::vector<std::string> compared;   // the temperaments of --compare, as written
    std::vector<TemperamentChoice> comparedChoices;  // what they choose, their files read
    Voicing voicing = Voicing::Flat;
    // What a MIDI file's notes are chosen by, and whether their velocities set their strength.
    MidiChoices midi;
    bool velocity = true;
    int threads = 0;  // that render the samples; 0: one for each core the run may use
};

inline constexpr int MaxThreads = 1024;

// The threads the samples are rendered on: as given, else one for each core the run may use.
int renderingThreads(const Settings& settings);

// The temperament laid on the key, with the stretch and the pitch standard.
PitchRules pitchRulesOf(const Settings& settings);
// The name of the temperament in force, as the summary and the output file show it.
const char* temperamentName(const Settings& settings);
// The WAV file goes to standard output: -o -.
bool writesStandardOutput(const Settings& settings);
// The intervals go to a CSV file, written after the WAV file.
bool writesIntervalFile(const Settings& settings);
// The names of every temperament a run renders, in order, separated by ", ".
std::string temperamentNames(const Settings& settings);
// "ET" in either case: equal temperament in the list of --compare.
bool isEqualTemperamentEntry(std::string_view entry);
// The settings of each render: one per temperament of --compare, else the settings themselves.
std::vector<Settings> settingsOfEachRender(const Settings& settings);
