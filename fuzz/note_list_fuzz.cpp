// The note-list reader on arbitrary bytes, with its guarantees checked after every input.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "velkaresonyth.h"

namespace {

void require(bool holds) {
    if (!holds) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    resetSettings();
    Tempo = size > 0 ? static_cast<float>((data[0] % 9 + 1) / static_cast<double>(data[size - 1] % 9 + 1)) : 1.0f;
    std::vector<std::uint8_t> bytes(data, data + size);
    std::FILE* stream = fmemopen(bytes.data(), bytes.size(), "r");
    static NoteList list;
    const int result = readNoteList(stream, list);
    std::fclose(stream);

    require(list.count >= 0 && list.count <= MaxNotes);
    require(result == -1 || (list.count > 0 && list.endTime > 0));
    require(list.endTime <= 0xFFFFFFFFull);
    bool anyRight = false;
    for (int i = 0; i < list.count; ++i) {
        const NoteEvent& note = list.notes[static_cast<std::size_t>(i)];
        require(std::uint64_t{note.onset} + note.duration <= list.endTime);
        require(note.channel == 0 || note.channel == 1);
        // A value that was below zero is stored as its magnitude on channel 1.
        require(note.channel == 0 || !std::signbit(note.note));
        require(note.channel == 1 || !(note.note < 0.0f));
        anyRight = anyRight || note.channel == 1;
    }
    require(TotalChannels == (anyRight ? 2 : 1));
    return 0;
}
