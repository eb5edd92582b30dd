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

struct Run {
    CommandLine line;
    HeldDiagnostics held;
    FailureDetails failure;
    NoteReading reading;
    std::string outputName;
    std::uint64_t dataBytes = 0;
    InputFiles inputs;       // every file read, which the output may not be
    ReplacementFile output;  // removed again on every way out short of the rename
    Rendering rendering;     // prepared before the notes are shown
    SoundSettings sound;
    std::vector<PlacedTone> tones;
    std::vector<std::uint64_t> clipped;
};

using Outcome = std::optional<RunFailure>;

// What is said about the command line's words waits for the banner.
Outcome holdWordNotes(Run& run);
Outcome readNotes(Run& run);
void reportSettings(Run& run);
// The output's name and its temporary file beside it, and the room the samples need.
Outcome prepareOutput(Run& run);
// Every note's pitch and place, its line in the report, and how loud they all sound.
Outcome placeNotes(Run& run);
// The samples rendered into the file and the file renamed into place, with its report.
Outcome writeSoundFile(Run& run, std::uint32_t seed);
void reportRendering(const Run& run);
// The report line on standard output, unless the run is quiet, and the reasons on standard error.
int fail(RunFailure failure, const Run& run);
