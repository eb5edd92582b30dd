// Throughput of the floor and its draws, single tones of each envelope shape, dense pieces and the write.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <iostream>
#include <vector>

#include "velkaresonyth.h"

namespace {

constexpr std::uint64_t FloorSamples = 1 << 20;

void BM_Floor(benchmark::State& state) {
    std::vector<std::int16_t> samples(FloorSamples);
    seedNoiseDraws(1);
    for (auto _ : state) {
        fillFloorSamples(samples.data(), 0, samples.size());
        benchmark::DoNotOptimize(samples.data());
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * FloorSamples));
}
BENCHMARK(BM_Floor);

// The floor as the formula reads, with rand(): what the table-driven fill replaces.
void BM_FloorDirectFormula(benchmark::State& state) {
    std::vector<std::int16_t> samples(FloorSamples);
    std::srand(1);
    for (auto _ : state) {
        for (std::uint64_t i = 0; i < samples.size(); ++i) samples[i] = backgroundFloorSample(i, std::rand());
        benchmark::DoNotOptimize(samples.data());
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * FloorSamples));
}
BENCHMARK(BM_FloorDirectFormula);

// The floor's draws from the program's own generator and from the C library's, in blocks.
void BM_NoiseDraws(benchmark::State& state) {
    std::vector<int> draws(4000);
    seedNoiseDraws(1, state.range(0) == 0 ? NoiseSource::Own : NoiseSource::Platform);
    for (auto _ : state) {
        drawNoise(draws.data(), draws.size());
        benchmark::DoNotOptimize(draws.data());
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * draws.size()));
}
BENCHMARK(BM_NoiseDraws)->ArgName("platform")->Arg(0)->Arg(1);

// One tone: args are the sample count and the frequency in Hz (shapes by P = 4000 / Hz).
void BM_Tone(benchmark::State& state) {
    const auto n = static_cast<std::uint32_t>(state.range(0));
    const auto hz = static_cast<double>(state.range(1));
    std::vector<std::int16_t> samples(n);
    for (auto _ : state) {
        generateSineWave(samples.data(), n, hz, NoteAmplitude);
        benchmark::DoNotOptimize(samples.data());
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * n));
}
BENCHMARK(BM_Tone)
    ->Args({20, 440})      // shorter than the release: attack and release overlap throughout
    ->Args({90, 440})      // attack and release overlap, no sustain
    ->Args({40000, 440})   // attack, sustain, release
    ->Args({40000, 5000})  // above 4000 Hz: all sustain
    ->ArgNames({"samples", "hz"});

NoteList denseNotes() {
    NoteList list{};
    std::uint32_t seed = 7;
    const auto next = [&seed] { return seed = seed * 1664525u + 1013904223u; };
    for (int i = 0; i < MaxNotes; ++i) {
        NoteEvent& note = list.notes[static_cast<std::size_t>(i)];
        note = {next() % 55000, static_cast<float>(48 + next() % 37), 500 + next() % 4500, 0};
        list.endTime = std::max<std::uint64_t>(list.endTime, note.onset + note.duration);
    }
    list.count = MaxNotes;
    return list;
}

// 1024 overlapping notes in 60 s, against a loop that only computes one sin per sounding sample.
void BM_DensePiece(benchmark::State& state) {
    static const NoteList list = denseNotes();
    ChannelTable channels(1, ChannelBuffer(list.endTime * 4));
    std::uint64_t sounding = 0;
    for (int i = 0; i < list.count; ++i) sounding += list.notes[static_cast<std::size_t>(i)].duration * 4ull;
    for (auto _ : state) {
        renderNotes(list, channels);
        benchmark::DoNotOptimize(channels[0].data());
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * sounding));
}
BENCHMARK(BM_DensePiece)->Unit(benchmark::kMillisecond);

void BM_DensePieceSinOnly(benchmark::State& state) {
    static const NoteList list = denseNotes();
    std::uint64_t sounding = 0;
    for (auto _ : state) {
        double sum = 0.0;
        sounding = 0;
        for (int i = 0; i < list.count; ++i) {
            const NoteEvent& note = list.notes[static_cast<std::size_t>(i)];
            const double step = (f(tune(static_cast<int>(note.note))) * 6.283185307179586) * 0.00025;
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
    static NoteList list{};
    for (int i = 0; i < MaxNotes; ++i) {
        const auto onset = static_cast<std::uint32_t>(i * 50);
        list.notes[static_cast<std::size_t>(i)] = {onset, static_cast<float>(i % 127 + 1), 60000 - onset, 0};
    }
    list.count = MaxNotes;
    list.endTime = 60000;
    ChannelTable channels(1, ChannelBuffer(list.endTime * 4));
    for (auto _ : state) {
        renderNotes(list, channels);
        benchmark::DoNotOptimize(channels[0].data());
    }
}
BENCHMARK(BM_OverlappingPiece)->Unit(benchmark::kMillisecond);

// A whole mono piece of consecutive notes, floor included, rendered block by block as the driver
// does (the file is not written): the cost per sample should not depend on the piece's length.
void BM_WholePiece(benchmark::State& state) {
    const auto totalMs = static_cast<std::uint32_t>(state.range(0) * 60 * 1000);
    NoteList list{};
    list.count = static_cast<std::int32_t>(std::min<std::uint32_t>(MaxNotes, totalMs / 500));
    const std::uint32_t step = totalMs / static_cast<std::uint32_t>(list.count);
    const float scale[] = {60, 62, 64, 65, 67, 69, 71, 72};
    for (int i = 0; i < list.count; ++i) {
        list.notes[static_cast<std::size_t>(i)] = {static_cast<std::uint32_t>(i) * step, scale[i % 8], step, 0};
    }
    list.endTime = std::uint64_t{step} * static_cast<std::uint32_t>(list.count);
    ChannelTable channels;
    std::int64_t kept = 0;
    for (auto _ : state) {
        reserveChannels(channels, 1, list.endTime * 4);
        seedBackgroundFloor();
        renderFloorAndNotes(list, channels, list.endTime * 4,
                            [&kept](std::uint64_t, std::size_t count, const std::int16_t* const* frames) {
                                kept += frames[0][count - 1];
                                return true;
                            });
        benchmark::DoNotOptimize(kept);
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * list.endTime * 4));
}
BENCHMARK(BM_WholePiece)->ArgName("minutes")->Arg(1)->Arg(60)->Arg(600)->Unit(benchmark::kMillisecond);

// The hour pieces of compare_with_sox.py (1024 consecutive notes of MIDI pitches 1 to 127, mono
// or on alternating channels) inside the process, three ways: the floor first and the notes
// added after it (way 0), floor and notes in one pass into whole buffers (1), and block by block
// to a receiver that keeps nothing, as the driver renders into the file (2). The file is not
// written.
void BM_HourPiece(benchmark::State& state) {
    const bool stereo = state.range(0) == 1;
    const auto way = state.range(1);
    static NoteList list{};
    const std::uint32_t step = 3600 * 1000 / MaxNotes;
    for (int i = 0; i < MaxNotes; ++i) {
        const std::int32_t channel = stereo ? i % 2 : 0;
        list.notes[static_cast<std::size_t>(i)] = {static_cast<std::uint32_t>(i) * step, static_cast<float>(i % 127 + 1), step, channel};
    }
    list.count = MaxNotes;
    list.endTime = std::uint64_t{step} * MaxNotes;
    const std::uint64_t samples = list.endTime * 4;
    ChannelTable channels;
    if (way == 2) {
        reserveChannels(channels, stereo ? 2 : 1, samples);
    } else {
        allocateChannels(channels, stereo ? 2 : 1, samples);
    }
    std::int64_t kept = 0;
    const FinishedBlock keepNothing = [&kept](std::uint64_t, std::size_t count, const std::int16_t* const* frames) {
        kept += frames[0][count - 1];
        return true;
    };
    for (auto _ : state) {
        if (way == 0) {
            fillBackgroundFloor(channels, static_cast<int>(channels.size()), samples);
            renderNotes(list, channels);
        } else {
            seedBackgroundFloor();
            renderFloorAndNotes(list, channels, samples, way == 2 ? keepNothing : nullptr);
        }
        benchmark::DoNotOptimize(kept);
        benchmark::DoNotOptimize(channels[0].data());
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * samples * channels.size()));
}
BENCHMARK(BM_HourPiece)->ArgNames({"stereo", "way"})->ArgsProduct({{0, 1}, {0, 1, 2}})->Unit(benchmark::kMillisecond);

void BM_WriteStereo(benchmark::State& state) {
    const std::uint64_t frames = 4000 * 60;
    ChannelTable channels(2, ChannelBuffer(frames, 1));
    for (auto _ : state) {
        std::FILE* file = std::fopen("/dev/null", "wb");
        writeWavContents(file, channels, 2, frames * 4);
        std::fclose(file);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * frames * 4));
}
BENCHMARK(BM_WriteStereo)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    // The note lines and close reports are not what is measured: the table goes to stderr.
    if (std::freopen("/dev/null", "w", stdout) == nullptr) return 1;
    benchmark::Initialize(&argc, argv);
    benchmark::ConsoleReporter reporter(benchmark::ConsoleReporter::OO_Tabular);
    reporter.SetOutputStream(&std::cerr);
    reporter.SetErrorStream(&std::cerr);
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
