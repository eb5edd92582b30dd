// Records and passes of the MIDI-to-note-list companion: bytes, timed events, notes, choices.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

inline constexpr int MidiChannels = 16;
inline constexpr int DrumChannel = 9;  // channel 10 as musicians count
inline constexpr std::uint32_t DefaultMicrosecondsPerQuarter = 500000;

// ---- Bytes -> tracks of events ---------------------------------------------

enum class MidiEventKind : std::uint8_t { NoteOn, NoteOff, Controller, Tempo };

struct MidiEvent {
    std::uint64_t tick;    // from the start of its track
    std::uint32_t value;   // velocity, controller value, or µs per quarter note
    std::uint8_t channel;  // 0 to 15
    std::uint8_t number;   // key or controller
    MidiEventKind kind;
};

struct MidiTrack {
    std::string name;               // the first track-name event, as stored
    std::vector<MidiEvent> events;  // notes, the controllers that end or hold notes, tempi
    std::uint64_t lastTick = 0;     // tick of the track's last event of any kind
};

// Either ticks per quarter note, or SMPTE frames per second times ticks per frame.
struct Timebase {
    bool smpte = false;
    int ticksPerQuarter = 0;
    int framesPerSecond = 0;  // 24, 25, 29 (29.97 drop-frame) or 30
    int ticksPerFrame = 0;
};

enum class MidiWarningKind : std::uint8_t {
    FirstSequenceOnly,      // format 2
    TrackCountDiffers,      // value: tracks announced, other: tracks present
    NoEndOfTrack,           // track: the first such track
    RunningStatusAfterMeta  // offset: the first such event
};

struct MidiWarning {
    MidiWarningKind kind;
    std::size_t offset = 0;
    std::uint64_t value = 0;
    std::uint64_t other = 0;
    std::uint64_t count = 1;
};

struct MidiFile {
    int format = 0;
    Timebase timebase;
    std::vector<MidiTrack> tracks;
    std::vector<MidiWarning> warnings;
};

enum class MidiFault : std::uint8_t {
    NotMidi,            // neither "MThd" nor a RIFF "RMID" wrapper
    WavFile,            // a RIFF "WAVE" file
    NoteListText,       // text that begins with three numbers, as a note list does
    RiffWithoutData,    // RIFF RMID without a "data" chunk
    ChunkPastEnd,       // value: the chunk's length, other: bytes that remain
    ChunkHeaderCut,     // fewer than 8 bytes where a chunk header must be
    ShortHeader,        // value: header length
    UnknownFormat,      // value: the format
    ZeroDivision,       // ticks per quarter note or per frame of 0
    UnknownFrameRate,   // value: frames per second
    LongNumber,         // a variable-length number of more than 4 bytes
    EventPastEnd,       // an event that runs past the end of its track
    NoRunningStatus,    // value: the data byte
    UnknownStatus,      // value: the status byte
    HighDataByte        // value: the data byte
};

struct MidiError {
    MidiFault fault = MidiFault::NotMidi;
    std::size_t offset = 0;  // from the start of the file
    std::uint64_t value = 0;
    std::uint64_t other = 0;
};

int readMidiFile(std::span<const std::uint8_t> bytes, MidiFile& file, MidiError& error);

// ---- Tracks -> one timeline in microseconds ----------------------------------

struct TimedEvent {
    std::uint64_t timeUs;
    std::uint32_t value;
    std::uint16_t track;  // index into MidiFile::tracks
    std::uint8_t channel;
    std::uint8_t number;
    MidiEventKind kind;
};

struct Timeline {
    std::vector<TimedEvent> events;  // by time, events of one tick by track, then file order
    std::uint64_t endUs = 0;         // time of the last event of the whole file
};

Timeline buildTimeline(const MidiFile& file);

// ---- Timeline -> notes ---------------------------------------------------------

struct PairedNote {
    std::uint64_t startUs;
    std::uint64_t endUs;
    std::uint16_t track;
    std::uint8_t channel;
    std::uint8_t key;
};

struct Pairing {
    std::vector<PairedNote> notes;         // in the order they started
    std::uint64_t orphanNoteOffs = 0;      // note-offs with no note of theirs sounding
    std::uint64_t stillSounding = 0;       // notes ended by the end of the file
    std::uint64_t pedalPresses = 0;        // sustain pedal pressed, counted while it is ignored
    std::uint16_t pedalChannels = 0;       // bit c: pedal pressed on channel c
};

Pairing pairNotes(const Timeline& timeline, bool holdWithPedal);

// ---- Notes -> the note list the user asked for --------------------------------

struct Retuning;

struct Selection {
    std::vector<bool> tracks;            // by track index; empty keeps every track
    std::uint16_t channels = 0xFFFF;     // bit c keeps channel c
    bool drums = false;
    std::vector<bool> rightTracks;       // by track index
    std::uint16_t rightChannels = 0;
    std::uint64_t fromUs = 0;
    std::uint64_t toUs = UINT64_MAX;
    int transpose = 0;
    const Retuning* retuning = nullptr;  // null: MIDI note numbers
};

struct OutputNote {
    std::uint32_t onsetMs;
    std::uint32_t durationMs;
    double pitch;  // note number, or cents when retuned
    bool right;
    std::uint16_t track;
    std::uint8_t channel;
};

enum DropReason : std::uint8_t {
    DroppedTrackOrChannel,  // left out by --tracks or --channels
    DroppedDrums,
    DroppedOutsideWindow,
    DroppedShorterThan1Ms,
    DroppedBeyondLastMs,
    DroppedKeyOutOfRange,   // after --transpose
    DroppedUnmapped,
    DroppedBelow128Cents,
    DroppedTooHigh,
    DropReasonCount
};

struct SelectedNotes {
    std::vector<OutputNote> notes;  // sorted by onset, pitch, left before right
    std::array<std::uint64_t, DropReasonCount> dropped{};
    std::uint64_t keyZeroKeptLeft = 0;
};

SelectedNotes selectNotes(std::span<const PairedNote> notes, const Selection& selection);
void sortNotes(std::vector<OutputNote>& notes);
std::string formatNoteList(std::span<const OutputNote> notes, bool cents);

// ---- The note list's capacity ----------------------------------------------

struct LimitAdvice {
    std::vector<std::uint64_t> perTrack;  // notes per track index
    std::uint32_t firstLeftOutMs = 0;     // onset of the first note past the capacity
    bool suggestTo = false;
    std::uint64_t toUs = 0;               // a --to, in file time, that fits
    std::vector<int> fittingTracks;       // track indices that fit together
};

LimitAdvice adviseOnLimit(std::span<const OutputNote> notes, std::size_t trackCount,
                          std::uint64_t fromUs, std::size_t capacity);

// ---- The command line ----------------------------------------------------------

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
    std::vector<int> tracks;  // numbered from 1; empty keeps every track
    std::uint16_t channels = 0xFFFF;
    bool channelsGiven = false;  // a list naming channel 10 keeps the drums
    std::vector<int> rightTracks;
    std::uint16_t rightChannels = 0;
    std::uint64_t fromUs = 0;
    std::uint64_t toUs = UINT64_MAX;
    int transpose = 0;
};

enum class UsageFault : std::uint8_t {
    UnknownOption,
    MissingValue,
    BadTrackList,
    BadChannelList,
    BadRightList,
    BadTime,
    BadTranspose,
    NoInput,
    SecondInput,
    EmptyWindow,
    MapWithoutScale,
    TrackNotInFile
};

struct UsageError {
    UsageFault fault = UsageFault::NoInput;
    std::string option;  // the option or word concerned
    std::string value;
};

int parseOptions(int argc, const char* const* argv, Options& options, UsageError& error);
// The selection the options ask for in a file of trackCount tracks; -1 for a track it lacks.
int selectionFromOptions(const Options& options, std::size_t trackCount, Selection& selection, UsageError& error);

// ---- Files ---------------------------------------------------------------------

inline constexpr std::size_t MaxInputBytes = std::size_t{64} << 20;

enum class InputResult : std::uint8_t { Read, Failed, TooLarge };

// The whole file, refused before it is read when it holds more than MaxInputBytes.
InputResult readInputFile(const char* path, std::vector<std::uint8_t>& bytes, int& errorNumber);

// What kept the note list from being written: the system's reason, or one of the replacement's.
enum class WriteFault : std::uint8_t { System, IsTheInput, DirectoryNotWritable };

struct WriteFailure {
    WriteFault fault = WriteFault::System;
    int error = 0;          // errno of the failing call
    std::string directory;  // the one that takes no new file
};

// To standard output, or written beside the file and renamed over it only once complete; a file
// that is the input, by whatever name, is refused before anything is written.
int writeNoteList(const char* path, const char* inputPath, std::string_view text, WriteFailure& failure);

// ---- Console: the listing on standard output, diagnostics on standard error -------

struct ScalaError;

inline constexpr const char* ProgramName = "velkaresonyth-midi";

std::string formatTime(std::uint64_t ms);  // m:ss.sss
void PrintDiagnostic(const char* format, ...) __attribute__((format(printf, 1, 2)));
void PrintHelp();
void PrintVersion();
void PrintUsageError(const UsageError& error, std::size_t trackCount);
void PrintInputError(const char* path, InputResult result, int errorNumber);
void PrintMidiError(const char* path, const MidiError& error);
void PrintMidiWarnings(const char* path, const MidiFile& file);
void PrintScalaError(const char* path, const ScalaError& error);
void PrintPairingWarnings(const Pairing& pairing, std::uint64_t endUs);
void PrintReferencePitches(const Retuning& retuning);
void PrintLimitAdvice(std::span<const OutputNote> notes, const LimitAdvice& advice, std::size_t capacity);
void PrintTruncation(std::size_t total, std::uint32_t firstLeftOutMs, std::size_t capacity);
void PrintSummary(const SelectedNotes& selected);
void PrintWriteError(const char* path, const char* inputPath, const WriteFailure& failure);
void PrintTrackListing(const MidiFile& file, const Timeline& timeline, const Pairing& pairing);
