// The note-list reader on arbitrary bytes, with its guarantees checked after every input, and
// compared with a reader made of glibc's fscanf: the note value alone, and the whole list.
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "app/run_diagnostics.h"
#include "notes/float_field.h"
#include "notes/note_list.h"

namespace {

void require(bool holds) {
    if (!holds) std::abort();
}

// A diagnostic is one line of printable ASCII: whatever the input held is escaped.
bool isOnePrintableLine(const std::string& text) {
    for (const char c : text) {
        if (c < 0x20 || c > 0x7E) return false;
    }
    return true;
}

std::uint32_t bitsOf(float value) {
    std::uint32_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

// The text up to its first NUL as one note value: what sscanf("%f%n") takes and makes of it.
void compareNoteValue(const std::string& bytes) {
    const std::string text = bytes.substr(0, bytes.find('\0'));
    if (text.empty() || text.size() > MaxNoteValueBytes || std::isspace(static_cast<unsigned char>(text[0])) != 0) return;
    float value = 0.0f;
    int taken = 0;
    const bool converts = std::sscanf(text.c_str(), "%f%n", &value, &taken) == 1;
    const FloatText read = readFloatText(text, MaxNoteValueBytes);
    require(read.converts == converts);
    require(!converts || (read.taken == static_cast<std::size_t>(taken) && bitsOf(read.value) == bitsOf(value)));
}

// A time as "%llu" reads it, refused with a minus sign, beyond 32 bits or once the tempo takes it past them.
bool referenceTime(std::FILE* f, float tempo, std::uint32_t& ms) {
    int c = std::getc(f);
    while (c != EOF && std::isspace(c) != 0) c = std::getc(f);
    if (c == '-' || c == EOF) return false;
    std::ungetc(c, f);
    unsigned long long v = 0;
    if (std::fscanf(f, "%llu", &v) != 1 || v > 0xFFFFFFFFull) return false;
    const float scaled = static_cast<float>(v) * tempo;
    if (!(scaled < 4294967296.0f)) return false;
    ms = static_cast<std::uint32_t>(scaled);
    return true;
}

// The notes as fscanf reads them, in single precision as the reader reads them.
std::vector<NoteEvent> readWithFscanf(std::vector<std::uint8_t> bytes, float tempo) {
    std::vector<NoteEvent> notes;
    std::FILE* f = fmemopen(bytes.data(), bytes.size(), "r");
    if (f == nullptr) return notes;
    NoteEvent n{};
    while (notes.size() < DefaultNoteCapacity && referenceTime(f, tempo, n.onset) && std::fscanf(f, "%f", &n.note) == 1 &&
           referenceTime(f, tempo, n.duration) && std::uint64_t{n.onset} + n.duration <= 0xFFFFFFFFull) {
        n.channel = n.note < 0.0f ? 1 : 0;
        if (n.channel == 1) n.note = -n.note;
        notes.push_back(n);
    }
    std::fclose(f);
    return notes;
}

// Both read the same notes; only a note value longer than the reader's bound, which fscanf
// reads on, can make the reader stop sooner.
void compareWithFscanf(const std::vector<std::uint8_t>& bytes, float tempo, const NoteList& list) {
    const std::vector<NoteEvent> expected = readWithFscanf(bytes, tempo);
    require(bytes.size() > MaxNoteValueBytes ? list.notes.size() <= expected.size() : list.notes.size() == expected.size());
    for (std::size_t i = 0; i < list.notes.size(); ++i) {
        const NoteEvent& got = list.notes[i];
        require(got.onset == expected[i].onset && got.duration == expected[i].duration);
        require(bitsOf(got.note) == bitsOf(expected[i].note) && got.channel == expected[i].channel);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const float tempo = size > 0 ? static_cast<float>((data[0] % 9 + 1) / static_cast<double>(data[size - 1] % 9 + 1)) : 1.0f;
    std::vector<std::uint8_t> bytes(data, data + size);
    std::FILE* stream = fmemopen(bytes.data(), bytes.size(), "r");
    const NoteReading reading = readNoteList(stream, tempo);
    std::fclose(stream);
    const NoteList& list = reading.list;
    const ReadingTrace& trace = reading.trace;
    const bool sounds = hasSoundingLength(list);

    const std::string readingEnd = describeReadingEnd(trace, list.notes.size());
    require(isOnePrintableLine(readingEnd));
    require(readingEnd.empty() == (trace.end == ReadingEnd::Note || trace.end == ReadingEnd::WhiteSpaceOnly));
    require(trace.end != ReadingEnd::Note);
    require(trace.endLine >= 1 && trace.endText.size() <= 41);
    if (!sounds) {
        const std::string why = describeEmptyReading(reading);
        require(!why.empty() && isOnePrintableLine(why));
    }

    require(list.notes.size() <= DefaultNoteCapacity);
    require(trace.noteLines.size() == list.notes.size());
    require(list.endTime <= LargestNoteEndMs);
    bool anyRight = false;
    for (std::size_t i = 0; i < list.notes.size(); ++i) {
        const NoteEvent& note = list.notes[i];
        require(std::uint64_t{note.onset} + note.duration <= list.endTime);
        require(note.channel == 0 || note.channel == 1);
        // A value that was below zero is stored as its magnitude on channel 1.
        require(note.channel == 0 || !std::signbit(note.note));
        require(note.channel == 1 || !(note.note < 0.0f));
        anyRight = anyRight || note.channel == 1;
        require(trace.noteLines[i] >= 1 && trace.noteLines[i] <= trace.endLine);
    }
    require(list.channelCount == (anyRight ? 2 : 1));

    compareNoteValue(std::string(bytes.begin(), bytes.end()));
    compareWithFscanf(bytes, tempo, list);
    return 0;
}
