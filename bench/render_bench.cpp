// Throughput of the floor and its draws, single tones of each envelope shape and timbre, dense pieces
// and the write.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>
#include <iostream>
#include <span>
#include <vector>

#include "synth/floor.h"
#include "synth/partials.h"
#include "synth/placed_tones.h"
#include "synth/render.h"
#include "wav/wav_writer.h"

namespace {

constexpr std::uint64_t FloorSamples = 1 << 20;

// The floor by its table at a sample rate: 4000, and rates whose hum period is not a whole number of samples.
void BM_Floor(benchmark::State& state) {
    std::vector<std::int16_t> samples(FloorSamples);
    const FloorTable table = buildFloorTable(static_cast<int>(state.range(0)));
    NoiseStream noise = seedNoiseDraws(1);
    for (auto _ : state) {
        fillFloorSamples(table, noise, samples.data(), 0, samples.size());
        benchmark::DoNotOptimize(samples.data());
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * FloorSamples));
}
BENCHMARK(BM_Floor)->ArgName("rate")->Arg(4000)->Arg(44100)->Arg(48000);

// The floor as the formula reads, with rand(): what the table-driven fill replaces.
void BM_FloorDirectFormula(benchmark::State& state) {
    std::vector<std::int16_t> samples(FloorSamples);
    std::srand(1);
    for (auto _ : state) {
        for (std::uint64_t i = 0; i < samples.size(); ++i) samples[i] = backgroundFloorSample(i, std::rand(), SampleRate);
        benchmark::DoNotOptimize(samples.data());
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * FloorSamples));
}
BENCHMARK(BM_FloorDirectFormula);

// The floor's draws from the program's own generator in blocks, and the C library's rand() one by one.
void BM_NoiseDraws(benchmark::State& state) {
    std::vector<int> draws(4000);
    NoiseStream noise = seedNoiseDraws(1);
    std::srand(1);
    for (auto _ : state) {
        if (state.range(0) == 0) {
            drawNoise(noise, draws.data(), draws.size());
        } else {
            for (int& r : draws) r = std::rand();
        }
        benchmark::DoNotOptimize(draws.data());
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * draws.size()));
}
BENCHMARK(BM_NoiseDraws)->ArgName("rand")->Arg(0)->Arg(1);

// One tone computed directly: args are the sample count and the frequency in Hz (shapes by P = 4000 / Hz).
void BM_Tone(benchmark::State& state) {
    const auto n = static_cast<std::uint64_t>(state.range(0));
    const auto hz = static_cast<double>(state.range(1));
    const PlacedTone tone{.cents = 0.0, .frequency = hz, .offset = 0, .n = n};
    std::vector<std::int32_t> sums(n);
    for (auto _ : state) {
        addToneToBlock(sums, 0, tone);
        benchmark::DoNotOptimize(sums.data());
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * n));
}
BENCHMARK(BM_Tone)
    ->Args({20, 440})      // shorter than the release: attack and release overlap throughout
    ->Args({90, 440})      // attack and release overlap, no sustain
    ->Args({40000, 440})   // attack, sustain, release
    ->Args({40000, 5000})  // above 4000 Hz: all sustain
    ->ArgNames({"samples", "hz"});

// One tone of partials computed directly, a second of 48000 samples of C4 with every part of its
// envelope: arg 1 organ, 2 harpsichord; against the sine at 48000. Arg 2 the vector unit: 0 plain,
// 1 AVX2, 2 AVX-512.
void BM_ToneAt48000(benchmark::State& state) {
    const auto tone = static_cast<Tone>(state.range(0));
    const auto unit = static_cast<VectorUnit>(state.range(1));
    if (!hasVectorUnit(unit)) {
        state.SkipWithError("the processor lacks this vector unit");
        return;
    }
    const double hz = 261.6255653005986;
    const std::uint64_t n = 48000;
    const PlacedTone placed{.cents = 0.0,
                            .frequency = hz,
                            .offset = 0,
                            .n = n,
                            .sampleRate = 48000,
                            .tone = tone,
                            .partials = static_cast<std::uint8_t>(partialsBelowHalfRate(tone, hz, 48000))};
    std::vector<std::int32_t> sums(n);
    for (auto _ : state) {
        addToneToBlock(sums, 0, placed, unit);
        benchmark::DoNotOptimize(sums.data());
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * n));
}
BENCHMARK(BM_ToneAt48000)->ArgNames({"tone", "unit"})->ArgsProduct({{0, 1, 2}, {0, 1, 2}});

// The piece rendered block by block as the driver does, on one thread with the widest vector
// unit, to a receiver that keeps nothing.
std::int64_t renderDiscarding(const NoteList& list, const SoundSettings& sound = {},
                              const RenderWork& work = {1, widestVectorUnit()}) {
    Rendering rendering;
    if (prepareRendering(pieceSize(list, sound), rendering) != 0) std::abort();
    const std::vector<PlacedTone> tones = placeTones(list, PitchRules{}, rendering.size.samples, sound);
    NoiseStream noise = seedNoiseDraws(1);
    std::int64_t kept = 0;
    renderPiece(rendering, tones, sound, noise, [&kept](std::uint64_t, std::size_t count, const std::int16_t* const* frames) {
        kept += frames[0][count - 1];
        return true;
    }, nullptr, work);
    return kept;
}

NoteList denseNotes() {
    NoteList list;
    std::uint32_t seed = 7;
    const auto next = [&seed] { return seed = seed * 1664525u + 1013904223u; };
    for (std::size_t i = 0; i < DefaultNoteCapacity; ++i) {
        const NoteEvent note{next() % 55000, static_cast<float>(48 + next() % 37), 500 + next() % 4500, 0};
        list.notes.push_back(note);
        list.endTime = std::max<std::uint64_t>(list.endTime, note.onset + note.duration);
    }
    return list;
}

// 1024 overlapping notes in 60 s, against a loop that only computes one sin per sounding sample.
void BM_DensePiece(benchmark::State& state) {
    static const NoteList list = denseNotes();
    std::uint64_t sounding = 0;
    for (const NoteEvent& note : list.notes) sounding += note.duration * 4ull;
    for (auto _ : state) benchmark::DoNotOptimize(renderDiscarding(list));
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * sounding));
}
BENCHMARK(BM_DensePiece)->Unit(benchmark::kMillisecond);

void BM_DensePieceSinOnly(benchmark::State& state) {
    static const NoteList list = denseNotes();
    std::uint64_t sounding = 0;
    for (auto _ : state) {
        double sum = 0.0;
        sounding = 0;
        for (const NoteEvent& note : list.notes) {
            const double step = angularStep(f(tune(static_cast<int>(note.note), Temperament{}, 0.0f), 440.0f), SampleRate);
            for (std::uint64_t k = 0; k < note.duration * 4ull; ++k) sum += std::sin(step * static_cast<double>(k));
            sounding += note.duration * 4ull;
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * sounding));
}
BENCHMARK(BM_DensePieceSinOnly)->Unit(benchmark::kMillisecond);

// 1024 notes of MIDI pitches 1 to 127 in one channel of 60 s, all sounding together by the end:
// most samples pass the 16-bit range, and the values of 127 frequencies are shared.
void BM_OverlappingPiece(benchmark::State& state) {
    static NoteList list;
    if (list.notes.empty()) {
        for (std::size_t i = 0; i < DefaultNoteCapacity; ++i) {
            const auto onset = static_cast<std::uint32_t>(i * 50);
            list.notes.push_back({onset, static_cast<float>(i % 127 + 1), 60000 - onset, 0});
        }
        list.endTime = 60000;
    }
    for (auto _ : state) benchmark::DoNotOptimize(renderDiscarding(list));
}
BENCHMARK(BM_OverlappingPiece)->Unit(benchmark::kMillisecond);

// A whole mono piece of consecutive notes, floor included: the cost per sample should not depend
// on the piece's length.
void BM_WholePiece(benchmark::State& state) {
    const auto totalMs = static_cast<std::uint32_t>(state.range(0) * 60 * 1000);
    NoteList list;
    const auto count = static_cast<std::uint32_t>(std::min<std::uint32_t>(DefaultNoteCapacity, totalMs / 500));
    const std::uint32_t step = totalMs / count;
    const float scale[] = {60, 62, 64, 65, 67, 69, 71, 72};
    for (std::uint32_t i = 0; i < count; ++i) list.notes.push_back({i * step, scale[i % 8], step, 0});
    list.endTime = std::uint64_t{step} * count;
    for (auto _ : state) benchmark::DoNotOptimize(renderDiscarding(list));
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * list.endTime * 4));
}
BENCHMARK(BM_WholePiece)->ArgName("minutes")->Arg(1)->Arg(60)->Arg(600)->Unit(benchmark::kMillisecond);

// The hour pieces of compare_with_sox.py: 1024 consecutive notes of MIDI pitches 1 to 127, mono
// or on alternating channels.
void BM_HourPiece(benchmark::State& state) {
    const bool stereo = state.range(0) == 1;
    NoteList list;
    const auto step = static_cast<std::uint32_t>(3600 * 1000 / DefaultNoteCapacity);
    for (std::size_t i = 0; i < DefaultNoteCapacity; ++i) {
        const std::int32_t channel = stereo ? static_cast<std::int32_t>(i % 2) : 0;
        list.notes.push_back({static_cast<std::uint32_t>(i) * step, static_cast<float>(i % 127 + 1), step, channel});
    }
    list.endTime = std::uint64_t{step} * DefaultNoteCapacity;
    list.channelCount = stereo ? 2 : 1;
    for (auto _ : state) benchmark::DoNotOptimize(renderDiscarding(list));
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * list.endTime * 4 * (stereo ? 2 : 1)));
}
BENCHMARK(BM_HourPiece)->ArgName("stereo")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// The hour of compare_with_fluidsynth.py at 48000 Hz: four voices in chords of 2 s, the cadence
// I IV V I vi ii V I in the twelve keys in turn. Arg 0 tone, arg 1: 0 MIDI note numbers, whose
// few frequencies share their values; 1 each chord a hundredth of a cent above the one before,
// in cents, so that no two chords share a frequency and past the cap every note is computed alone.
void BM_HourChorale(benchmark::State& state) {
    const SoundSettings sound{48000, static_cast<Tone>(state.range(0))};
    const bool apart = state.range(1) == 1;
    const int cadence[8][4] = {{48, 64, 67, 72}, {53, 65, 69, 72}, {55, 62, 67, 71}, {48, 64, 67, 72},
                               {57, 64, 69, 72}, {50, 62, 65, 69}, {55, 62, 67, 71}, {48, 64, 67, 72}};
    NoteList list;
    for (std::uint32_t chord = 0; chord < 1800; ++chord) {
        const int key = static_cast<int>(chord / 8 * 7 % 12);
        const int shift = key > 6 ? key - 12 : key;
        for (const int pitch : cadence[chord % 8]) {
            const float note = apart ? static_cast<float>((pitch + shift) * 100 + chord * 0.01) : static_cast<float>(pitch + shift);
            list.notes.push_back({chord * 2000, note, 2000, 0});
        }
    }
    list.endTime = 3600 * 1000;
    for (auto _ : state) benchmark::DoNotOptimize(renderDiscarding(list, sound));
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * list.endTime * 48));
}
BENCHMARK(BM_HourChorale)->ArgNames({"tone", "apart"})->Args({1, 0})->Args({1, 1})->Args({2, 0})->Args({0, 0})
    ->Unit(benchmark::kMillisecond);

void BM_WriteStereo(benchmark::State& state) {
    const std::uint64_t frames = 4000 * 60;
    const std::vector<std::int16_t> left(frames, 1);
    const std::vector<std::int16_t> right(frames, -1);
    const std::int16_t* channels[] = {left.data(), right.data()};
    for (auto _ : state) {
        std::FILE* file = std::fopen("/dev/null", "wb");
        const ByteSink sink = [file](const void* bytes, std::size_t size) {
            return std::fwrite(bytes, 1, size, file) == size;
        };
        writeWavHeader(sink, SampleRate, 2, 16, static_cast<std::uint32_t>(frames * 4));
        writeFrames(sink, 2, frames, channels);
        std::fclose(file);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * frames * 4));
}
BENCHMARK(BM_WriteStereo)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
