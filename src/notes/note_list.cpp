// Reading the note list: fields "%u %f %u" per note, tempo scaling, channels and end time, and
// the notes beyond the capacity counted.
#include <algorithm>
#include <array>
#include <cerrno>
#include <string>

#include "notes/float_field.h"
#include "notes/note_list.h"
#include "numeric/conversions.h"

namespace {

constexpr int NotFetched = -2;

// White space as the C locale's isspace has it.
bool isBlank(int c) { return c == ' ' || (c >= '\t' && c <= '\r'); }
bool isDigit(int c) { return c >= '0' && c <= '9'; }

// Where the C library offers it, the stream is locked once for the whole list and read by the
// unlocked getc, which is inlined; elsewhere each getc locks for itself.
#if defined(__GLIBC__)
struct StreamLock {
    std::FILE* file;
    explicit StreamLock(std::FILE* stream) : file(stream) { flockfile(file); }
    ~StreamLock() { funlockfile(file); }
    StreamLock(const StreamLock&) = delete;
    StreamLock& operator=(const StreamLock&) = delete;
};
int nextByte(std::FILE* file) { return getc_unlocked(file); }
#else
struct StreamLock {
    explicit StreamLock(std::FILE*) {}
};
int nextByte(std::FILE* file) { return std::getc(file); }
#endif

// The stream one character ahead: line breaks are counted, and the first bytes of the note being
// read are kept for the diagnostics.
struct NoteScanner {
    std::FILE* file;
    int ahead = NotFetched;
    std::uint32_t line = 1;
    std::uint32_t noteLine = 1;  // where the note being read begins
    std::size_t noteBytes = 0;   // all of its bytes taken so far
    std::array<char8_t, EndTextBytes> text{};  // char8_t: its stores alias no other member
    std::size_t textSize = 0;
    bool textEndsAtLineBreak = false;  // the kept text is one line's, across the notes on it
    bool textComplete = false;
    int readError = 0;
    ScannedFloat number;  // the last note value's text

    explicit NoteScanner(std::FILE* stream) : file(stream) {}

    int peek() {
        if (ahead == NotFetched) {
            ahead = nextByte(file);
            if (ahead == EOF && std::ferror(file)) readError = errno;
        }
        return ahead;
    }
    // Consumes the character peek() gave, which is not EOF.
    void take() {
        const int c = ahead;
        ahead = NotFetched;
        ++noteBytes;
        if (c == '\n') {
            ++line;
            if (textEndsAtLineBreak) textComplete = true;
        }
        if (!textComplete) text[textSize++] = static_cast<char8_t>(c);
        textComplete = textComplete || textSize == EndTextBytes;
    }
    // Skips white space; false at the end of the text.
    bool skipSpace() {
        int c = peek();
        for (; isBlank(c); c = peek()) take();
        return c != EOF;
    }
    void startNote() {
        skipSpace();
        noteLine = line;
        noteBytes = 0;
        if (textEndsAtLineBreak) return;
        textSize = 0;
        textComplete = false;
    }
    // From here on the kept text runs on across notes, to the end of its first line.
    void keepOneLine() {
        textEndsAtLineBreak = true;
        const auto lineBreak = std::find(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(textSize), u8'\n');
        textComplete = textComplete || lineBreak != text.begin() + static_cast<std::ptrdiff_t>(textSize);
        textSize = static_cast<std::size_t>(lineBreak - text.begin());
    }
};

enum class Field { Read, Missing, Unreadable, Refused };

// An onset or duration: "%u" without its wrap-around. A minus sign or a value beyond 32 bits is
// refused as soon as its first digit or the digit that passes 32 bits is seen, since no digit
// after it could make it acceptable; an endless run of digits ends the reading at once.
Field readTimeField(NoteScanner& in, std::uint32_t& value) {
    in.skipSpace();
    int c = in.peek();
    const bool minus = c == '-';
    if (c == '+' || c == '-') {
        in.take();
        c = in.peek();
    }
    if (!isDigit(c)) return Field::Missing;
    std::uint64_t v = 0;
    for (; isDigit(c); c = in.peek()) {
        v = v * 10 + static_cast<std::uint64_t>(c - '0');
        in.take();
        if (minus || v > 0xFFFFFFFFull) return Field::Refused;
    }
    value = static_cast<std::uint32_t>(v);
    return Field::Read;
}

// The note value exactly as glibc's "%f" reads it, taking the characters that conversion takes.
// A number longer than MaxNoteValueBytes does not convert, so that endless input ends.
Field readNoteField(NoteScanner& in, float& value) {
    in.skipSpace();
    if (!scanFloatField(in, MaxNoteValueBytes, in.number)) return in.number.taken > 0 ? Field::Unreadable : Field::Missing;
    value = scannedValue(in.number);
    return Field::Read;
}

// One note, or how the reading ends at it.
ReadingEnd readNote(NoteScanner& in, float tempo, NoteEvent& note) {
    Field result = readTimeField(in, note.onset);
    if (result == Field::Read) result = readNoteField(in, note.note);
    if (result == Field::Read) result = readTimeField(in, note.duration);
    if (result == Field::Refused) return ReadingEnd::TimeRefused;
    if (result == Field::Unreadable) return ReadingEnd::FieldDoesNotConvert;
    if (result == Field::Missing) {
        if (in.skipSpace()) return ReadingEnd::FieldDoesNotConvert;
        return in.noteBytes > 0 ? ReadingEnd::PartialNote : ReadingEnd::WhiteSpaceOnly;
    }
    if (!scaleByTempo(note.onset, tempo, note.onset) || !scaleByTempo(note.duration, tempo, note.duration)) {
        return ReadingEnd::TimeRefused;
    }
    if (std::uint64_t{note.onset} + note.duration > LargestNoteEndMs) return ReadingEnd::TimeRefused;
    return ReadingEnd::Note;
}

// The notes after the first one beyond the capacity, read as the list would read them and only
// counted, up to one more than the largest capacity so that endless input ends too.
void countTheRest(NoteScanner& in, float tempo, ReadingTrace& trace) {
    trace.notesInAll = trace.noteLines.size() + 1;
    if (trace.notesInAll == LargestNoteCapacity) trace.largestCapacityLine = in.noteLine;
    NoteEvent note{};
    while (trace.notesInAll <= LargestNoteCapacity) {
        in.startNote();
        if (readNote(in, tempo, note) != ReadingEnd::Note) return;
        if (++trace.notesInAll == LargestNoteCapacity) trace.largestCapacityLine = in.noteLine;
    }
}

// The capacity is reached. A note beyond it is counted with all that follow it; anything else
// there ends the reading as it would without the capacity.
ReadingEnd readBeyondCapacity(NoteScanner& in, float tempo, ReadingTrace& trace) {
    NoteEvent note{};
    in.startNote();
    const ReadingEnd end = readNote(in, tempo, note);
    trace.endLine = in.noteLine;
    if (end != ReadingEnd::Note) return end;
    in.keepOneLine();
    countTheRest(in, tempo, trace);
    return ReadingEnd::TextAfterCapacity;
}

// Where the reading ended: the text from there to the end of its line, none of it read as notes.
void keepEndText(NoteScanner& in, ReadingTrace& trace) {
    for (int c = in.peek(); c != EOF && c != '\n' && !in.textComplete; c = in.peek()) in.take();
    trace.endText.assign(in.text.begin(), in.text.begin() + static_cast<std::ptrdiff_t>(in.textSize));
    while (!trace.endText.empty() && isBlank(static_cast<unsigned char>(trace.endText.back()))) trace.endText.pop_back();
    trace.readError = in.readError;
}

}  // namespace

bool scaleByTempo(std::uint32_t timeMs, float tempo, std::uint32_t& scaledMs) {
    const float product = static_cast<float>(timeMs) * tempo;
    if (!(product < 4294967296.0f)) return false;
    scaledMs = truncateToUint32(product);
    return true;
}

NoteReading readNoteList(std::FILE* stream, float tempo, std::size_t capacity) {
    NoteReading reading;
    NoteList& list = reading.list;
    NoteScanner in(stream);
    const StreamLock lock(stream);
    ReadingEnd end = ReadingEnd::Note;
    while (list.notes.size() < capacity) {
        NoteEvent note{};
        in.startNote();
        end = readNote(in, tempo, note);
        if (end != ReadingEnd::Note) break;
        if (note.note < 0.0f) {
            note.note = -note.note;
            note.channel = 1;
            list.channelCount = 2;
        }
        list.endTime = std::max(list.endTime, std::uint64_t{note.onset} + note.duration);
        list.notes.push_back(note);
        reading.trace.noteLines.push_back(in.noteLine);
    }
    reading.trace.endLine = in.noteLine;
    if (end == ReadingEnd::Note) end = readBeyondCapacity(in, tempo, reading.trace);
    reading.trace.end = end;
    keepEndText(in, reading.trace);
    if (reading.trace.readError != 0) reading.trace.end = ReadingEnd::ReadError;
    return reading;
}
