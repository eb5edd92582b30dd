// Records and passes of the MIDI-to-note-list companion: bytes, timed events, notes, choices.
// Each pass reads the one before it an item at a time, so that nothing grows with the file but
// the bytes read: the notes kept are at most the capacity plus those still sounding.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "files/input_files.h"
#include "notes/note_list_contract.h"

#include "midi/byte_cursor.h"

inline constexpr int MidiChannels = 16;
inline constexpr int DrumChannel = 9;  // channel 10 as musicians count
inline constexpr std::uint32_t DefaultMicrosecondsPerQuarter = 500000;
inline constexpr std::size_t MaxTracks = 65535;  // as many as a header announces and --tracks numbers

// ---- Bytes -> tracks ------------------------------------------------------------

enum class MidiEventKind : std::uint8_t { NoteOn, NoteOff, Controller, Tempo };

struct MidiEvent {
    std::uint64_t tick;    // from the start of its track
    std::uint32_t value;   // velocity, controller value, or µs per quarter note
    std::uint8_t channel;  // 0 to 15
    std::uint8_t number;   // key or controller
    MidiEventKind kind;
};

// A track as it lies in the file: its events are read from the bytes again when they are needed.
struct MidiTrack {
    std::string_view name;          // the first track-name event, as stored, within the file's bytes
    std::size_t eventsBegin = 0;    // the chunk's body, as offsets into the file
    std::size_t eventsEnd = 0;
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
    FirstSequenceOnly,       // format 2; value: track chunks found
    TrackCountDiffers,       // value: tracks announced, other: track chunks found
    TracksPastLimit,         // value: track chunks found
    NoEndOfTrack,            // value: the first such track
    RunningStatusAfterMeta,  // offset: the first such event
    TempoZero,               // offset: the first such event
    TempoUnderSmpte,
    PitchBend,
    TrackChunkCut            // offset: its tag, value: its length, other: the bytes after its header
};

struct MidiWarning {
    MidiWarningKind kind;
    std::size_t offset = 0;
    std::uint64_t value = 0;
    std::uint64_t other = 0;
    std::uint64_t count = 1;
};

struct MidiFile {
    std::span<const std::uint8_t> bytes;  // the whole file: the tracks lie in it, so it outlives them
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

// Checks every event of every track once; the file's tracks then point into bytes.
int readMidiFile(std::span<const std::uint8_t> bytes, MidiFile& file, MidiError& error);

// ---- One track's events, decoded one at a time --------------------------------

struct TrackReading {
    ByteCursor cursor;  // over the track chunk's body
    std::uint8_t runningStatus = 0;
    bool afterMetaOrSysex = false;
    bool ended = false;  // End of Track was read
    std::uint64_t tick = 0;
};

enum class TrackEventType : std::uint8_t { Channel, Meta, Sysex };

struct TrackEvent {
    std::uint64_t tick = 0;
    std::size_t offset = 0;      // of its delta time, from the start of the file
    std::size_t statusAt = 0;    // of its status byte, or of its first data byte under running status
    TrackEventType type = TrackEventType::Channel;
    std::uint8_t status = 0;     // a channel event's status byte, or a meta event's type
    std::array<std::uint8_t, 2> data{};      // a channel event's data bytes
    std::span<const std::uint8_t> metaData;  // a meta event's data
    bool runningStatusAfterMeta = false;
};

TrackReading startTrackReading(std::span<const std::uint8_t> bytes, const MidiTrack& track);
// 1 with the next event, 0 after End of Track or at the end of the chunk, -1 for a damaged event.
int readTrackEvent(TrackReading& reading, TrackEvent& event, MidiError& error);
// What pairing and timing take of an event; false for everything else, a tempo of 0 included.
bool keptEvent(const TrackEvent& event, MidiEvent& kept);

// ---- Tracks -> one timeline in microseconds ----------------------------------

struct TimedEvent {
    std::uint64_t timeUs;
    std::uint32_t value;
    std::uint16_t track;  // index into MidiFile::tracks
    std::uint8_t channel;
    std::uint8_t number;
    MidiEventKind kind;
};

// The tempo segment reached: its start as whole + remainder / denominator µs, and its rate.
struct TempoSegment {
    std::uint64_t startTick = 0;
    std::uint64_t startWholeUs = 0;
    std::uint64_t startRemainder = 0;
    std::uint64_t numerator = 0;  // µs per tick = numerator / denominator
    std::uint64_t denominator = 1;
};

// Every track's events merged by time: by tick, one tick's events by track, then in file order.
struct TimelineWalk {
    bool smpte = false;                  // SMPTE time takes no tempo
    std::vector<TrackReading> readers;   // one per track
    std::vector<MidiEvent> next;         // each track's next kept event
    std::vector<std::uint16_t> waiting;  // heap of the tracks with an event left, earliest on top
    TempoSegment tempo;
    std::uint64_t lastTick = 0;          // of the whole file
};

TimelineWalk startTimeline(const MidiFile& file);
bool nextTimedEvent(TimelineWalk& walk, TimedEvent& event);
// The time of the file's last event; final once nextTimedEvent has returned false.
std::uint64_t timelineEndUs(const TimelineWalk& walk);

// ---- Timeline -> notes ---------------------------------------------------------

struct PairedNote {
    std::uint64_t startUs;
    std::uint64_t endUs;
    std::uint16_t track;
    std::uint8_t channel;
    std::uint8_t key;
    std::uint32_t sequence = 0;  // notes numbered in the order they started
};

struct Pairing {
    std::uint64_t orphanNoteOffs = 0;      // note-offs with no note of theirs sounding
    std::uint64_t stillSounding = 0;       // notes ended by the end of the file
    std::uint64_t pedalPresses = 0;        // sustain pedal pressed, counted while it is ignored
    std::uint16_t pedalChannels = 0;       // bit c: pedal pressed on channel c
};

struct OpenNote {
    bool open = false;
    bool keyHeld = false;  // false once released while the pedal holds it
    std::uint16_t track = 0;
    std::uint64_t startUs = 0;
    std::uint32_t sequence = 0;
};

// One open note per channel and key; notes are handed on as they end.
struct NotePairing {
    TimelineWalk timeline;
    bool holdWithPedal = false;
    std::array<std::array<OpenNote, 128>, MidiChannels> slots{};
    std::array<bool, MidiChannels> pedalDown{};
    std::vector<PairedNote> ended;  // ended by the last event and not yet taken: at most one per slot
    std::size_t taken = 0;
    std::uint32_t started = 0;      // notes begun; a note-on takes 3 bytes, so 32 bits number them all
    bool finished = false;
    std::uint64_t endUs = 0;        // the file's end, once finished
    Pairing counts;
};

NotePairing startPairing(const MidiFile& file, bool holdWithPedal);
// The next note to end, or false when the file has no more.
bool nextPairedNote(NotePairing& pairing, PairedNote& note);

// ---- Notes -> the note list the user asked for --------------------------------

struct Retuning;

// Track indices 0 to 65535, or channels 0 to 15, as bits.
struct NumberSet {
    std::array<std::uint64_t, 1024> words{};
    bool operator==(const NumberSet&) const = default;
};

void addRange(NumberSet& set, unsigned first, unsigned last);  // first to last, both included
bool contains(const NumberSet& set, unsigned n);
// The lowest member from n on, or -1 when there is none.
int lowestFrom(const NumberSet& set, unsigned n);

struct Selection {
    bool everyTrack = true;
    NumberSet tracks;                    // by track index, when not every track is kept
    std::uint16_t channels = 0xFFFF;     // bit c keeps channel c
    bool drums = false;
    NumberSet rightTracks;               // by track index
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
    std::uint8_t channel;
    std::uint16_t track;
    std::uint32_t sequence = 0;  // of the note it was made from: ties keep the order notes started in
};
static_assert(sizeof(OutputNote) == 24, "the notes kept are held as compactly as their fields allow");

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
    std::vector<OutputNote> notes;        // the first capacity + 1 by onset, pitch, left before right
    std::uint64_t total = 0;              // every note chosen, kept in notes or not
    std::vector<std::uint64_t> perTrack;  // notes chosen per track index, up to the last with any
    std::array<std::uint64_t, DropReasonCount> dropped{};
    std::uint64_t keyZeroKeptLeft = 0;
    std::uint64_t drumKeys = 0;           // chosen notes of channel 10, sounded as pitches
};

// Applies the choices to one note; notes holds a heap until finishChoosing sorts it.
void chooseNote(const PairedNote& note, const Selection& selection, std::size_t capacity, SelectedNotes& selected);
void finishChoosing(SelectedNotes& selected);
// Notes in memory, in the order they started; or every note of the pairing as it ends.
SelectedNotes selectNotes(std::span<const PairedNote> notes, const Selection& selection, std::size_t capacity);
SelectedNotes selectNotes(NotePairing& pairing, const Selection& selection, std::size_t capacity);
std::string formatNoteList(std::span<const OutputNote> notes, bool cents);

// ---- The note list's capacity ----------------------------------------------

struct LimitAdvice {
    std::uint32_t firstLeftOutMs = 0;     // onset of the first note past the capacity
    bool suggestTo = false;
    std::uint64_t toUs = 0;               // a --to, in file time, that fits
    std::vector<int> fittingTracks;       // track indices that fit together
};

// For more notes than the capacity: selected.notes holds at least capacity + 1.
LimitAdvice adviseOnLimit(const SelectedNotes& selected, std::uint64_t fromUs, std::size_t capacity);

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
inline constexpr std::size_t MaxScalaBytes = std::size_t{1} << 20;  // far beyond any scale or mapping

enum class InputResult : std::uint8_t { Read, Failed, TooLarge };

// The whole file, refused before it is read when it tells a size above maxBytes, and as soon as
// more than maxBytes arrive otherwise; the file read is added to the inputs.
InputResult readInputFile(const char* path, std::size_t maxBytes, std::vector<std::uint8_t>& bytes,
                          InputFiles& inputs, int& errorNumber);

// What kept the note list from being written: the system's reason, or one of the replacement's.
enum class WriteFault : std::uint8_t { System, IsTheInput, DirectoryNotWritable };

struct WriteFailure {
    WriteFault fault = WriteFault::System;
    int error = 0;          // errno of the failing call
    std::string directory;  // the one that takes no new file
    std::string input;      // the input the file is, by the name it was read by
};

// To standard output, or written beside the file and renamed over it only once complete; a file
// that is one of the inputs, by whatever name, is refused before anything is written.
int writeNoteList(const char* path, const InputFiles& inputs, std::span<const OutputNote> notes, bool cents,
                  WriteFailure& failure);

// ---- Standard output, checked -------------------------------------------------

// printf to standard output; a failure leaves the stream's error set for closeStandardOutput.
void PrintOut(const char* format, ...) __attribute__((format(printf, 1, 2)));
// The bytes to standard output and flushed; 0, or -1 with the system's reason.
int writeStandardOutput(std::string_view bytes, int& errorNumber);
// Flushes and closes standard output at exit; -1 with the reason when anything written was lost.
int closeStandardOutput(int& errorNumber);

// ---- Console: the listing on standard output, diagnostics on standard error -------

struct ScalaError;

inline constexpr const char* ProgramName = "velkaresonyth-midi";

struct TrackSummary {
    std::uint64_t notes = 0;
    std::uint32_t channels = 0;  // bit c: a note on channel c
    std::uint64_t endUs = 0;
};

struct TrackListing {
    std::vector<TrackSummary> tracks;
    std::uint64_t endUs = 0;  // of the whole file
};

TrackListing listTracks(const MidiFile& file, bool holdWithPedal);

std::string formatTime(std::uint64_t ms);  // m:ss.sss
void PrintDiagnostic(const char* format, ...) __attribute__((format(printf, 1, 2)));
void PrintHelp();
void PrintVersion();
// What PrintUsageError says first, without the program's name.
std::string usageErrorText(const UsageError& error);
void PrintUsageError(const UsageError& error, std::size_t trackCount);
void PrintInputError(const char* path, InputResult result, int errorNumber, std::size_t maxBytes);
void PrintNoMemory(const char* inputPath);
void PrintMidiError(const char* path, const MidiError& error);
void PrintMidiWarnings(const char* path, const MidiFile& file);
void PrintScalaError(const char* path, const ScalaError& error);
void PrintPairingWarnings(const Pairing& pairing, std::uint64_t endUs);
void PrintReferencePitches(const Retuning& retuning);
void PrintLimitAdvice(const SelectedNotes& selected, const LimitAdvice& advice, std::size_t capacity);
void PrintTruncation(std::uint64_t total, std::uint32_t firstLeftOutMs, std::size_t capacity);
void PrintSummary(const SelectedNotes& selected);
void PrintWriteError(const char* path, const WriteFailure& failure);
void PrintTrackListing(const MidiFile& file, const TrackListing& listing);
