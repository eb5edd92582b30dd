// Throughput of the note-list reader on a large list, beside a plain fscanf loop over the same text.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <vector>

#include "notes/note_list.h"

namespace {

constexpr std::size_t LargeList = 1048576;

// A piece as a writer of note lists makes it: rising onsets, MIDI notes and some cents, both channels.
std::string largeNoteList() {
    std::string text;
    char line[64];
    for (std::size_t i = 0; i < LargeList; ++i) {
        const unsigned onset = static_cast<unsigned>(i * 125 / 4);
        const unsigned duration = 100 + static_cast<unsigned>(i * 37 % 900);
        if (i % 7 == 3) {
            std::snprintf(line, sizeof line, "%u %.2f %u\n", onset, 4800.0 + static_cast<double>(i % 3600) / 4.0, duration);
        } else {
            std::snprintf(line, sizeof line, "%u %d %u\n", onset, (i % 5 == 0 ? -1 : 1) * static_cast<int>(36 + i % 61), duration);
        }
        text += line;
    }
    return text;
}

// The list in a temporary file, as the program reads it from a disk, rewound for each pass.
std::FILE* noteListFile() {
    static std::FILE* file = [] {
        std::FILE* f = std::tmpfile();
        const std::string text = largeNoteList();
        std::fwrite(text.data(), 1, text.size(), f);
        return f;
    }();
    std::rewind(file);
    return file;
}

void BM_ReadNoteList(benchmark::State& state) {
    const auto capacity = static_cast<std::size_t>(state.range(0));
    noteListFile();
    for (auto _ : state) {
        const NoteReading reading = readNoteList(noteListFile(), 1.0f, capacity);
        benchmark::DoNotOptimize(reading.list.notes.data());
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * LargeList));
}
BENCHMARK(BM_ReadNoteList)->ArgName("capacity")->Arg(LargeList)->Arg(1024)->Unit(benchmark::kMillisecond);

// The yardstick: the three fields by the C library's own conversions, nothing checked or kept but the notes.
void BM_FscanfLoop(benchmark::State& state) {
    noteListFile();
    for (auto _ : state) {
        std::FILE* stream = noteListFile();
        std::vector<NoteEvent> notes;
        NoteEvent note{};
        while (std::fscanf(stream, "%u %f %u", &note.onset, &note.note, &note.duration) == 3) notes.push_back(note);
        benchmark::DoNotOptimize(notes.data());
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * LargeList));
}
BENCHMARK(BM_FscanfLoop)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
