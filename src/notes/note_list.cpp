// Reading the note list: fields "%u %f %u" per note, tempo scaling, channels and end time.
#include <algorithm>
#include <cerrno>
#include <cctype>
#include <cstring>
#include <string>

#include "notes/note_list.h"
#include "numeric/conversions.h"

namespace {


// The stream as the fields see it: characters given back after a note value come first, line
// breaks are counted, and the first bytes of the note being read are kept for the diagnostics.
struct NoteScanner {
    std::FILE* file;
    std::string givenBack;  // unread characters of the last note value's text, in order
    std::size_t givenBackAt = 0;
    bool lastFromGivenBack = false;
    std::uint32_t line = 1;
    std::uint32_t noteLine = 1;    // where the note being read begins
    std::string noteText;          // its first EndTextBytes bytes
    std::size_t noteBytes = 0;     // all of its bytes read so far
    int readError = 0;

    explicit NoteScanner(std::FILE* stream) : file(stream) {}

    int get() {
        int c = EOF;
        lastFromGivenBack = givenBackAt < givenBack.size();
        if (lastFromGivenBack) {
            c = static_cast<unsigned char>(givenBack[givenBackAt++]);
        } else {
            c = std::getc(file);
            if (c == EOF && std::ferror(file)) readError = errno;
        }
        if (c == EOF) return c;
        if (c == '\n') ++line;
        if (noteText.size() < EndTextBytes) noteText.push_back(static_cast<char>(c));
        ++noteBytes;
        return c;
    }
    // Gives back the character just got.
    void unget(int c) {
        if (c == EOF) return;
        if (c == '\n') --line;
        forget(1);
        if (lastFromGivenBack) {
            --givenBackAt;
        } else {
            std::ungetc(c, file);
        }
    }
    // Puts text before everything still unread.
    void giveBack(std::string_view text) {
        givenBack.erase(0, givenBackAt);
        givenBack.insert(0, text);
        givenBackAt = 0;
        forget(text.size());
    }
    void forget(std::size_t bytes) {
        noteBytes -= std::min(noteBytes, bytes);
        if (noteText.size() > noteBytes) noteText.resize(noteBytes);
    }
    // Skips white space; false at the end of the text.
    bool skipSpace() {
        int c = get();
        while (c != EOF && std::isspace(c)) c = get();
        unget(c);
        return c != EOF;
    }
    void startNote() {
        skipSpace();
        noteLine = line;
        noteText.clear();
        noteBytes = 0;
    }
};

bool isDigit(int c) { return c >= '0' && c <= '9'; }

// An onset or duration: "%u" without its wrap-around; a minus sign or a value beyond 32 bits
// is refused. Returns 1 when read, 0 when it does not convert, -1 when it is refused.
int readTimeField(NoteScanner& in, std::uint32_t& value) {
    in.skipSpace();
    int c = in.get();
    const bool minus = c == '-';
    if (c == '+' || c == '-') c = in.get();
    if (!isDigit(c)) {
        in.unget(c);
        return 0;
    }
    std::uint64_t v = 0;
    for (; isDigit(c); c = in.get()) {
        v = std::min<std::uint64_t>(v * 10 + static_cast<std::uint64_t>(c - '0'), 0x100000000ull);
    }
    in.unget(c);
    value = static_cast<std::uint32_t>(v);
    return !minus && v <= 0xFFFFFFFFull ? 1 : -1;
}

// The note value exactly as the C library's "%f" reads it: the text up to the next white space,
// at most one byte past MaxNoteValueBytes, goes through sscanf, and what it leaves is given back
// to the fields after it. A number longer than MaxNoteValueBytes does not convert, so that memory
// stays bounded on endless input; a shorter one followed by more text reads as it always would,
// since the conversion stopped at a byte it had seen.
int readNoteField(NoteScanner& in, float& value) {
    in.skipSpace();
    std::string text;
    int c = in.get();
    while (c != EOF && c != '\0' && !std::isspace(c) && text.size() <= MaxNoteValueBytes) {
        text.push_back(static_cast<char>(c));
        c = in.get();
    }
    in.unget(c);
    int consumed = 0;
    const bool converts = !text.empty() && std::sscanf(text.c_str(), "%f%n", &value, &consumed) == 1 &&
                          static_cast<std::size_t>(consumed) <= MaxNoteValueBytes;
    in.giveBack(std::string_view(text).substr(converts ? static_cast<std::size_t>(consumed) : 0));
    return converts ? 1 : 0;
}

// One note, or how the reading ends at it.
ReadingEnd readNote(NoteScanner& in, float tempo, NoteEvent& note) {
    int result = readTimeField(in, note.onset);
    if (result == 1) result = readNoteField(in, note.note);
    if (result == 1) result = readTimeField(in, note.duration);
    if (result == -1) return ReadingEnd::TimeRefused;
    if (result == 0) {
        if (in.skipSpace()) return ReadingEnd::FieldDoesNotConvert;
        return in.noteBytes > 0 ? ReadingEnd::PartialNote : ReadingEnd::WhiteSpaceOnly;
    }
    if (!scaleByTempo(note.onset, tempo, note.onset) || !scaleByTempo(note.duration, tempo, note.duration)) {
        return ReadingEnd::TimeRefused;
    }
    if (std::uint64_t{note.onset} + note.duration > LargestNoteEndMs) return ReadingEnd::TimeRefused;
    return ReadingEnd::Note;
}

// Where the reading ended: the note's text and the rest of its line, none of it read as notes.
void keepEndText(NoteScanner& in, ReadingTrace& trace) {
    trace.endLine = in.noteLine;
    trace.endText = in.noteText;
    for (int c = in.get(); c != EOF && c != '\n' && trace.endText.size() < EndTextBytes; c = in.get()) {
        trace.endText.push_back(static_cast<char>(c));
    }
    while (!trace.endText.empty() && std::isspace(static_cast<unsigned char>(trace.endText.back()))) trace.endText.pop_back();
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
    if (end == ReadingEnd::Note) {
        in.startNote();  // the capacity is reached: only white space may be left
        end = in.skipSpace() ? ReadingEnd::TextAfterCapacity : ReadingEnd::WhiteSpaceOnly;
    }
    reading.trace.end = end;
    keepEndText(in, reading.trace);
    if (reading.trace.readError != 0) reading.trace.end = ReadingEnd::ReadError;
    return reading;
}
