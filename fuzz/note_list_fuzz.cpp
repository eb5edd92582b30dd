// The note-list reader on arbitrary bytes, with its guarantees checked after every input.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "app/run_diagnostics.h"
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
    return 0;
}
