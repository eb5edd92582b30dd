// Reading the note list: fields "%u %f %u" per note, tempo scaling, channels and end time.
#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <new>
#include <string>
#include <string_view>

#include "velkaresonyth.h"

namespace {

// The stream with one character of look-ahead, as formatted input scans it.
struct CharStream {
    std::FILE* file;
    int c;
    void next() { c = std::getc(file); }
    void take(std::string& text) {
        text.push_back(static_cast<char>(c));
        next();
    }
    void giveBack() const {
        if (c != EOF) std::ungetc(c, file);
    }
};

CharStream openField(std::FILE* stream) {
    CharStream in{stream, std::getc(stream)};
    while (in.c != EOF && std::isspace(in.c)) in.next();
    return in;
}

bool isDigit(int c) { return c >= '0' && c <= '9'; }

// An onset or duration: "%u" without its wrap-around; a minus sign or a value
// beyond 32 bits is refused like any other field that does not convert.
bool readTimeField(std::FILE* stream, std::uint32_t& value) {
    CharStream in = openField(stream);
    if (in.c == '+') in.next();
    if (!isDigit(in.c)) return false;
    std::uint64_t v = 0;
    for (; isDigit(in.c); in.next()) {
        v = std::min<std::uint64_t>(v * 10 + static_cast<std::uint64_t>(in.c - '0'), 0x100000000ull);
    }
    in.giveBack();
    value = static_cast<std::uint32_t>(v);
    return v <= 0xFFFFFFFFull;
}

bool takeLettersOf(CharStream& in, std::string& text, std::string_view word) {
    for (const char letter : word) {
        if (std::tolower(in.c) != letter) return false;
        in.take(text);
    }
    return true;
}

// "nan", "inf" or "infinity" in either case.
bool scanSpecialValue(CharStream& in, std::string& text) {
    if (std::tolower(in.c) == 'n') return takeLettersOf(in, text, "nan");
    if (!takeLettersOf(in, text, "inf")) return false;
    return std::tolower(in.c) != 'i' || takeLettersOf(in, text, "inity");
}

// Decimal or 0x-hexadecimal digits with one point and an exponent: every character
// that can belong to the number, whether or not the whole makes one.
void scanDigits(CharStream& in, std::string& text) {
    bool hex = false;
    if (in.c == '0') {
        in.take(text);
        hex = in.c == 'x' || in.c == 'X';
        if (hex) in.take(text);
    }
    const auto isMantissaDigit = [hex](int c) { return hex ? std::isxdigit(c) != 0 : isDigit(c); };
    bool point = false;
    while (isMantissaDigit(in.c) || (in.c == '.' && !point)) {
        point = point || in.c == '.';
        in.take(text);
    }
    if (std::tolower(in.c) != (hex ? 'p' : 'e')) return;
    in.take(text);
    if (in.c == '+' || in.c == '-') in.take(text);
    while (isDigit(in.c)) in.take(text);
}

// A note value as "%f" scans it, converted straight to single precision; what was
// scanned must convert whole.
bool readNoteField(std::FILE* stream, float& value) {
    CharStream in = openField(stream);
    std::string text;
    if (in.c == '+' || in.c == '-') in.take(text);
    const bool special = std::tolower(in.c) == 'i' || std::tolower(in.c) == 'n';
    const bool scanned = special ? scanSpecialValue(in, text) : (scanDigits(in, text), true);
    in.giveBack();
    if (!scanned) return false;
    char* end = nullptr;
    value = std::strtof(text.c_str(), &end);
    return !text.empty() && end == text.c_str() + text.size();
}

// The time scaled by Tempo in single precision and truncated; false when it leaves 32 bits.
bool scaleByTempo(std::uint32_t timeMs, std::uint32_t& scaledMs) {
    const float product = static_cast<float>(timeMs) * Tempo;
    if (!(product < 4294967296.0f)) return false;
    scaledMs = truncateToUint32(product);
    return true;
}

// A note value too long to hold in memory does not convert either.
bool readNoteFieldWithinMemory(std::FILE* stream, float& value) {
    try {
        return readNoteField(stream, value);
    } catch (const std::bad_alloc&) {
        return false;
    }
}

bool readNote(std::FILE* stream, NoteEvent& note) {
    if (!readTimeField(stream, note.onset)) return false;
    if (!readNoteFieldWithinMemory(stream, note.note)) return false;
    if (!readTimeField(stream, note.duration)) return false;
    if (!scaleByTempo(note.onset, note.onset)) return false;
    if (!scaleByTempo(note.duration, note.duration)) return false;
    return static_cast<std::uint64_t>(note.onset) + note.duration <= 0xFFFFFFFFull;
}

}  // namespace

int readNoteList(std::FILE* stream, NoteList& noteList) {
    noteList.count = 0;
    noteList.endTime = 0;
    while (noteList.count < MaxNotes) {
        NoteEvent& note = noteList.notes[static_cast<std::size_t>(noteList.count)];
        if (!readNote(stream, note)) break;
        note.channel = 0;
        if (note.note < 0.0f) {
            note.note = -note.note;
            note.channel = 1;
            TotalChannels = 2;
        }
        const std::uint64_t end = static_cast<std::uint64_t>(note.onset) + note.duration;
        if (noteList.endTime < end) noteList.endTime = end;
        ++noteList.count;
    }
    return noteList.count > 0 && noteList.endTime > 0 ? 0 : -1;
}
