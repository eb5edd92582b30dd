// The note list: its records and the reader that fills them from text.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "notes/note_list_contract.h"

struct NoteEvent {
    std::uint32_t onset;     // ms after tempo scaling
    float note;              // below 128 a MIDI note number, else cents; never negative but -0
    std::uint32_t duration;  // ms after tempo scaling
    std::int32_t channel;    // 0 left, 1 right
};

// What a MIDI file gives a note that a note list has no place for: its strength from its
// velocity, the bend it starts with, and a pitch of the file's own tuning.
struct NoteVoicing {
    double strength = 1.0;    // factor on the note's amplitude
    double bendCents = 0.0;   // added to the pitch its value gives
    bool fileTuned = false;   // the pitch is fileCents, bend included, whatever the value gives
    double fileCents = 0.0;
};

struct NoteList {
    std::vector<NoteEvent> notes;  // in file order
    std::uint64_t endTime = 0;     // ms, the latest onset + duration
    int channelCount = 1;          // 2 once a note is routed to the right channel
    std::vector<NoteVoicing> voicing;  // one for each note, or none: every note at full strength as its value says
};

// A list the synthesiser can sound: at least one note, and a length of at least 1 ms.
inline bool hasSoundingLength(const NoteList& noteList) { return !noteList.notes.empty() && noteList.endTime > 0; }

inline constexpr std::size_t MaxNoteValueBytes = 65536;  // a longer note value does not convert

// How the reading of a note list ended.
enum class ReadingEnd {
    Note,                 // (while reading) a note was read
    WhiteSpaceOnly,       // nothing but white space was left
    FieldDoesNotConvert,  // a field that is no number of its kind
    TimeRefused,          // an onset or duration outside 32 bits, before or after the tempo
    PartialNote,          // the text ended inside a note
    TextAfterCapacity,    // text after the last note the list holds
    ReadError,
};

// Of the text where the reading ended, the bytes kept: one more than is shown, to show that more follows.
inline constexpr std::size_t EndTextBytes = 41;

// Where each note stands in the text and where the reading ended, for the diagnostics.
struct ReadingTrace {
    std::vector<std::uint32_t> noteLines;  // line on which each note read begins
    ReadingEnd end = ReadingEnd::Note;
    std::uint32_t endLine = 1;  // line on which the unread note or text begins
    std::string endText;        // its first bytes, up to the end of that line or 41 bytes
    int readError = 0;          // errno of a read error
    // Beyond the capacity: the notes the list holds in all, counted as they would be read, up to
    // one more than LargestNoteCapacity; and the line on which note LargestNoteCapacity begins.
    std::size_t notesInAll = 0;
    std::uint32_t largestCapacityLine = 0;
};

struct NoteReading {
    NoteList list;
    ReadingTrace trace;
};

// Reads "onset note duration" per note, times scaled by tempo in single precision, until the
// text ends, a field does not convert or capacity notes are read; notes beyond the capacity are
// counted and not kept. The stream stays open.
NoteReading readNoteList(std::FILE* stream, float tempo, std::size_t capacity = DefaultNoteCapacity);
// A time scaled by the tempo as the reader scales it, in single precision and truncated; false
// when it leaves 32 bits.
bool scaleByTempo(std::uint32_t timeMs, float tempo, std::uint32_t& scaledMs);
