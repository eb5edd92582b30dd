// One run of the synthesiser, step by step: what each step makes, and the steps themselves.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "app/diagnostics.h"
#include "app/options.h"
#include "app/run_failures.h"
#include "files/replacement_file.h"
#include "synth/placement.h"
#include "synth/render.h"

// The piece rendered in one temperament: one of --compare's, or the run's only one.
struct Take {
    Settings settings;                   // the run's, with the take's temperament
    std::vector<PlacedTone> tones;
    std::string outputName;              // its own file, unless the takes are joined in one
    std::vector<std::uint64_t> clipped;  // per channel
};

struct Run {
    CommandLine line;
    HeldDiagnostics held;
    FailureDetails failure;
    NoteReading reading;
    std::vector<Take> takes;
    bool joined = false;      // every take in one file, -o's, a second of floor between them
    std::string outputName;   // of the file being written
    std::uint64_t dataBytes = 0;  // of the file being written
    InputFiles inputs;        // every file read, which no output may be
    ReplacementFile output;   // removed again on every way out short of the rename
    Rendering rendering;      // of one take, prepared before the notes are shown
    Rendering gap;            // of the second of floor between joined takes
    SoundSettings sound;
    std::uint32_t seed = 0;   // of the floor's noise, the same for every take
    std::int64_t loudestWritten = 0;  // the largest sample's size in the files, under --gain=peak
    std::vector<std::string> pitchWarnings;  // said before the rendering and again after it
    std::vector<std::uint8_t> midiBytes;  // a MIDI file's, while it is read
    int wavDescriptor = -1;               // standard output's own, under -o -, while the report goes to standard error
};

using Outcome = std::optional<RunFailure>;

// The level --gain=peak asks for, in 16-bit units: full scale is 32767.
std::int64_t peakLevel(double decibels);


// Under -o - the WAV file takes standard output, and the report goes to standard error.
Outcome takeStandardOutput(Run& run);
// What is said about the command line's words waits for the banner.
Outcome holdWordNotes(Run& run);
Outcome readNotes(Run& run);
void reportSettings(Run& run);
// Each take's output name, the first file's temporary beside it, and the room the samples need.
Outcome prepareOutput(Run& run);
// The temporary file beside run.outputName.
Outcome openOutput(Run& run);
// Frames of the file being written: one take, or every take and a second of floor between them.
std::uint64_t fileFrames(const Run& run);
// Every note's pitch and place in each take, its line in the report, the intervals, how loud they
// all sound, and what their pitches give to warn of; then the note list let go of, unless the
// intervals' file still reads it.
Outcome placeNotes(Run& run);
// What the notes' pitches give to warn of in any take, each warning once.
std::vector<std::string> pitchWarnings(const Run& run);
// The samples rendered into each file and each renamed into place, with its report.
Outcome writeSoundFile(Run& run);
void reportRendering(const Run& run);
// The intervals as CSV, where a file is named for them.
Outcome writeIntervals(Run& run);
// The report line on standard output, unless the run is quiet, and the reasons on standard error.
int fail(RunFailure failure, const Run& run);
