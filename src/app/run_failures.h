// Every way a run can fail after its words are read: the line it leaves on standard output and
// the reason it gives on standard error.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "files/replacement_file.h"

enum class RunFailure : unsigned char {
    NoteListNotOpened,   // the note list cannot be opened for reading
    PathTooLong,         // the path does not fit the title
    NoSoundingLength,    // no note read, or every one ends at 0 ms
    TooLongForWav,       // the samples do not fit a WAV file's 32-bit sizes
    NoOutputName,        // the title is empty
    TitleTooLong,        // the title does not fit a file name
    OutputNotReplaceable,// a directory or special file stands at the output's name
    OutputNotOpened,     // the temporary file beside it cannot be made
    OutputDirectoryNotWritable,  // the directory takes no new file
    OutputIsTheInput,    // -o names a file the run reads, the note list by any name
    NotEnoughMemory,     // the samples' room cannot be reserved
    WriteFailed,         // the replacement failed at one of its steps
    SyncFailed,
    CloseFailed,
    RenameFailed,
    RefusedByStrict,     // --strict, after a warning
    MemoryRanOut,        // an allocation refused after the samples' room was reserved
    IntervalsNotWritten, // the CSV file of --intervals=FILE
    MidiFileNotRead,     // the MIDI file is too large, or reading it failed
    MidiFileRefused,     // damaged, lacking a track chosen, with more notes than taken, or none
    MidiOptionWithNoteList,  // an option that only a MIDI file takes, given with a note list
    IntervalsOverTheOutput,  // --intervals=FILE names a WAV file of the run, or a link to it
};
inline constexpr std::size_t RunFailureCount = 22;

// What a failure's texts are made of.
struct FailureDetails {
    const char* noteListPath = "";
    bool readsStandardInput = false;  // the note list "-"
    std::string input;              // the input the output would overwrite, by the name it was read by
    int wordCount = 0;              // on the command line, after the program's name
    std::string title;
    std::string outputName;
    std::string outputDirectory;    // where its temporary file goes
    std::string wavName;            // the WAV file the intervals' file would replace; empty: standard output
    int error = 0;                  // errno of the failing call
    std::uint64_t endTime = 0;      // ms
    int channelCount = 1;
    int sampleRate = 4000;
    std::uint64_t releaseSamples = 0;  // that the tone sounds on after the last written end
    std::uint64_t dataBytes = 0;
    std::vector<std::string> why;  // the reading's reasons, for NoSoundingLength and a MIDI file's failures
};

struct FailureTexts {
    const char* report;  // for standard output; a "%s" stands for the note list's path
    std::vector<std::string> (*reasons)(const FailureDetails& details);  // for standard error
};

const FailureTexts& failureTexts(RunFailure failure);
// The reason of MemoryRanOut, also for a run that must end without the memory to compose it.
inline constexpr const char* MemoryRanOutReason = "memory ran out while the piece was read or rendered; nothing was written";
// The failure of a replacement at its step.
RunFailure replacementFailure(ReplacementStep step);
