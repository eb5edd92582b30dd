// A Standard MIDI File as read: its header, its tracks as they lie in the bytes, the warnings of
// the read, and the faults that refuse a file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

inline constexpr int MidiChannels = 16;
inline constexpr int DrumChannel = 9;  // channel 10 as musicians count
inline constexpr std::uint32_t DefaultMicrosecondsPerQuarter = 500000;
inline constexpr std::size_t MaxTracks = 65535;  // as many as a header announces and --tracks numbers
// The most bytes a caller hands to the reader: the notes of such a file are numbered in 32 bits.
inline constexpr std::size_t MaxMidiFileBytes = std::size_t{64} << 20;

// The controllers that pairing and tuning follow.
enum MidiController : std::uint8_t {
    DataEntry = 6,
    DataEntryFine = 38,
    SustainPedal = 64,
    NonRegisteredLsb = 98,
    NonRegisteredMsb = 99,
    RegisteredLsb = 100,
    RegisteredMsb = 101,
    AllSoundOff = 120,
    ResetAllControllers = 121,
    AllNotesOff = 123,
};
// The registered parameters (an MSB of 0) whose data entry the tuning follows.
enum RegisteredParameter : std::uint8_t { BendRangeParameter = 0, TuningProgramParameter = 3, TuningBankParameter = 4 };

enum class MidiEventKind : std::uint8_t { NoteOn, NoteOff, Controller, Tempo, PitchBend, TuningMessage };

struct MidiEvent {
    std::uint64_t tick;    // from the start of its track
    // velocity, controller value, µs per quarter note, the 14-bit bend, or for a tuning message
    // the offset of its 0xF0 byte in the file
    std::uint32_t value;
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
    TrackChunkCut,           // offset: its tag, value: its length, other: the bytes after its header
    SysexCutShort,           // offset: the first such event, value: its track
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
    bool selectsTuningPrograms = false;  // a channel chooses its tuning program or bank (RPN 3 or 4)
};

enum class MidiFault : std::uint8_t {
    NotMidi,            // neither "MThd" nor a RIFF "RMID" wrapper
    WavFile,            // a RIFF "WAVE" file
    NoteListText,       // text that begins with three numbers, as a note list does
    RiffWithoutData,    // RIFF RMID without a "data" chunk
    ChunkPastEnd,       // value: the chunk's length, other: bytes that remain; a last track cut inside a
                        // sysex event is read as far as it goes instead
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
inline constexpr std::size_t MidiFaultCount = 15;

struct MidiError {
    MidiFault fault = MidiFault::NotMidi;
    std::size_t offset = 0;  // from the start of the file
    std::uint64_t value = 0;
    std::uint64_t other = 0;
};

// The bytes begin as a Standard MIDI File does: "MThd", or a RIFF "RMID" wrapper.
bool beginsAsMidiFile(std::span<const std::uint8_t> bytes);
// Checks every event of every track once; the file's tracks then point into bytes.
int readMidiFile(std::span<const std::uint8_t> bytes, MidiFile& file, MidiError& error);
