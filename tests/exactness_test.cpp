// The fast paths give the bytes of the direct formulas: noise draws, floor, tones, whole files;
// the tones of partials lie within 1 of them.
#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "app/wav_output.h"
#include "render_support.h"
#include "synth/floor.h"
#include "synth/placed_tones.h"

namespace {

// The program's own generator against glibc's rand(), which the tests run on: drawn in blocks of
// uneven sizes, for seeds at the edges of the word (0 seeds like 1; from 2^31 on a seed is a
// negative word) over a hundred million draws each.
TEST(NoiseDraws, SameAsGlibcRandOverAHundredMillionDraws) {
    for (unsigned seed : {0u, 1u, 42u, 1766381234u, 2147483647u, 2147483648u, 4294967295u}) {
        SCOPED_TRACE(seed);
        NoiseStream stream = seedNoiseDraws(seed);
        std::srand(seed);
        std::vector<int> draws(65537);
        std::vector<int> expected(draws.size());
        for (std::uint64_t drawn = 0; drawn < 100'000'000;) {
            const std::size_t n = 1 + (drawn * 7919) % draws.size();
            drawNoise(stream, draws.data(), n);
            for (std::size_t k = 0; k < n; ++k) expected[k] = std::rand();
            ASSERT_TRUE(std::equal(draws.begin(), draws.begin() + static_cast<std::ptrdiff_t>(n), expected.begin()))
                << "within draws " << drawn << " to " << drawn + n;
            drawn += n;
        }
    }
}

// Every seed of a walk through the whole 32-bit range gives rand()'s first draws.
TEST(NoiseDraws, SameAsGlibcRandForEverySeedOfAWalkOverAllWords) {
    constexpr std::uint32_t Stride = 65521;  // a prime: the walk meets every residue of the low bits
    std::vector<int> draws(1000);
    std::uint32_t seed = 0;
    do {
        NoiseStream stream = seedNoiseDraws(seed);
        drawNoise(stream, draws.data(), draws.size());
        std::srand(seed);
        for (std::size_t k = 0; k < draws.size(); ++k) ASSERT_EQ(draws[k], std::rand()) << "seed " << seed << ", draw " << k;
        seed += Stride;
    } while (seed >= Stride);
}

// The direct formula with rand(), sample by sample, against the table-driven fill.
void expectFloorMatchesDirectFormula(std::uint64_t first, std::uint64_t count, int rate = 4000) {
    constexpr std::uint64_t Chunk = 1 << 20;
    std::vector<std::int16_t> fast(Chunk);
    const FloorTable table = buildFloorTable(rate);
    NoiseStream noise = seedNoiseDraws(20261222);
    std::srand(20261222);
    for (std::uint64_t start = first; start < first + count; start += Chunk) {
        const std::uint64_t n = std::min(Chunk, first + count - start);
        fillFloorSamples(table, noise, fast.data(), start, n);
        for (std::uint64_t k = 0; k < n; ++k) {
            ASSERT_EQ(fast[k], backgroundFloorSample(start + k, std::rand(), rate)) << "sample " << start + k;
        }
    }
}

TEST(FloorExactness, FirstHundredMillionSamples) { expectFloorMatchesDirectFormula(0, 100'000'000); }

TEST(FloorExactness, TenMillionSamplesEndingAtTheLongestMonoPiece) {
    const std::uint64_t last = 2147483627;
    expectFloorMatchesDirectFormula(last + 1 - 10'000'000, 10'000'000);
}

// The same piece length in samples is the longest at every rate: the file's size limits it.
TEST(FloorExactness, EveryRateAtTheStartAndTheEndOfTheLongestMonoPiece) {
    const std::uint64_t last = 2147483627;
    for (const int rate : {8000, 11025, 16000, 22050, 32000, 44100, 48000, 88200, 96000, 4001, 7919, 95999}) {
        SCOPED_TRACE(rate);
        expectFloorMatchesDirectFormula(0, 5'000'000, rate);
        expectFloorMatchesDirectFormula(last + 1 - 5'000'000, 5'000'000, rate);
    }
}

TEST(FloorExactness, ShortRunsFromEveryPhase) {
    for (std::uint64_t first : {0ull, 1ull, 124ull, 125ull, 126ull, 249ull, 250ull, 251ull, 999'999'875ull}) {
        for (std::uint64_t count : {0ull, 1ull, 2ull, 126ull, 600ull}) {
            SCOPED_TRACE(testing::Message() << first << "+" << count);
            expectFloorMatchesDirectFormula(first, count);
        }
    }
}

// The pitches the renderer places its notes at are those of the formulas.
void expectTonesAsTheReference(const NoteList& list, const PitchRules& rules, const std::vector<PlacedTone>& tones) {
    const std::vector<ReferenceNote> notes = referenceNotes(list, rules);
    ASSERT_EQ(tones.size(), notes.size());
    for (std::size_t i = 0; i < notes.size(); ++i) {
        EXPECT_EQ(tones[i].frequency, notes[i].frequency) << "note " << i;
        EXPECT_EQ(periodOf(tones[i]), referencePeriod(notes[i].frequency)) << "note " << i;
        EXPECT_EQ(tones[i].offset, std::uint64_t{notes[i].onset} * 4) << "note " << i;
        EXPECT_EQ(tones[i].n, std::uint64_t{notes[i].duration} * 4) << "note " << i;
    }
}

TEST(WholePiece, RenderedLikeTheDirectFormulas) {
    std::string text;
    for (int i = 0; i < 300; ++i) {
        const int note = 48 + (i * 7) % 30;
        text += std::to_string(i * 97) + " " + (i % 3 == 0 ? "-" : "") + std::to_string(note) + " " +
                std::to_string(50 + (i * 131) % 2000) + "\n";
    }
    text += "100 6950 3000\n200 -7000.5 40\n";
    PitchRules rules;
    selectTuning(11, 4, rules.temperament);
    rules.highSharp = 1.5f;
    const NoteList list = readNoteText(text).list;
    const RenderedPiece piece = renderedPiece(list, rules, 1766381234u);
    expectTonesAsTheReference(list, rules, piece.tones);
    ASSERT_EQ(piece.channels.size(), 2u);
    EXPECT_TRUE(piece.channels == referencePiece(list, rules, 1766381234u));
}

TEST(WholePiece, ValuesPastTheSharingCapAreComputedDirectly) {
    // Each pitch, sounded twice, needs five eighths of the cap: the first one's values are shared,
    // the second's no longer fit and are computed directly; a third, short pitch shares again.
    const std::string duration = std::to_string(MaxSharedToneValues * 5 / 8 / 4);
    std::string text;
    for (const char* pitch : {"69", "69", "72", "72"}) text.append("0 ").append(pitch).append(" ").append(duration).append("\n");
    text.append("1000 64 500\n1500 64 500\n");
    const NoteList list = readNoteText(text).list;
    const RenderedPiece piece = renderedPiece(list, PitchRules{}, 7);
    EXPECT_TRUE(piece.channels == referencePiece(list, PitchRules{}, 7));
}

// A tone's contributions as the renderer adds them block by block, computed note by note.
std::vector<std::int32_t> directContributions(const PlacedTone& tone) {
    constexpr std::uint64_t Block = 4096;
    const std::uint64_t end = soundingEnd(tone);
    std::vector<std::int32_t> contributions(end - tone.offset);
    std::vector<std::int32_t> block(Block);
    for (std::uint64_t start = tone.offset / Block * Block; start < end; start += Block) {
        std::fill(block.begin(), block.end(), 0);
        addToneToBlock(block, start, tone);
        for (std::uint64_t i = std::max(start, tone.offset); i < std::min(start + Block, end); ++i) {
            contributions[i - tone.offset] = block[i - start];
        }
    }
    return contributions;
}

// Thirteen notes of 16 s a fifth apart from C1 to C8, then forty short ones, one after another,
// each after the last one's release.
std::string notesOneAfterAnother() {
    constexpr std::uint32_t Release = 30;  // ms, the longest
    std::string text;
    std::uint32_t onset = 0;
    for (int i = 0; i <= 12; ++i, onset += 16000 + Release) {
        text += std::to_string(onset) + " " + std::to_string(24 + 7 * i) + " 16000\n";
    }
    for (int i = 0; i < 40; ++i) {
        const int duration = 1 + i * i / 4;
        text += std::to_string(onset) + " " + std::to_string(21 + i * 11 % 88) + " " + std::to_string(duration) + "\n";
        onset += static_cast<std::uint32_t>(duration) + Release;
    }
    return text;
}

struct Differences {
    std::uint64_t samples = 0;
    std::uint64_t offByOne = 0;
    std::int64_t largest = 0;
    void add(std::int64_t difference) {
        ++samples;
        offByOne += difference != 0;
        largest = std::max(largest, std::abs(difference));
    }
};

// Each sample holds the floor and at most one note: the whole piece, its values shared as the
// renderer shares them, and every note computed on its own, each within 1 of the direct formula
// (a sine exactly) over more than 10^7 samples; on every vector unit the bytes of the plain code.
TEST(ToneExactness, EveryToneAt48000WithinOneOfTheDirectFormula) {
    const NoteList list = readNoteText(notesOneAfterAnother()).list;
    constexpr unsigned Seed = 48000;
    for (const Tone tone : {Tone::Sine, Tone::Organ, Tone::Harpsichord}) {
        SCOPED_TRACE(static_cast<int>(tone));
        const SoundSettings sound{48000, tone};
        const RenderedPiece piece = renderedPiece(list, PitchRules{}, Seed, sound);
        const auto expected = referencePiece(list, PitchRules{}, Seed, nullptr, sound);
        const auto floor = referenceChannels({}, 1, referenceSamples(list, sound), Seed, nullptr, referenceSound(sound));
        Differences whole;
        Differences alone;
        for (const PlacedTone& placed : piece.tones) {
            const std::vector<std::int32_t> contributions = directContributions(placed);
            for (std::uint64_t k = 0; k < contributions.size(); ++k) {
                const std::size_t i = placed.offset + k;
                whole.add(piece.channels[0][i] - expected[0][i]);
                alone.add(contributions[k] - (expected[0][i] - floor[0][i]));
            }
        }
        std::printf("tone %d at 48000 Hz: %llu samples; shared: %llu off by one, largest %lld; note by note: %llu "
                    "off by one, largest %lld\n", static_cast<int>(tone), static_cast<unsigned long long>(whole.samples),
                    static_cast<unsigned long long>(whole.offByOne), static_cast<long long>(whole.largest),
                    static_cast<unsigned long long>(alone.offByOne), static_cast<long long>(alone.largest));
        EXPECT_GE(whole.samples, 10'000'000u);
        EXPECT_LE(whole.largest, tone == Tone::Sine ? 0 : 1);
        EXPECT_LE(alone.largest, tone == Tone::Sine ? 0 : 1);
        for (const VectorUnit unit : VectorUnits) {
            if (!hasVectorUnit(unit) || unit == VectorUnit::Plain) continue;
            EXPECT_TRUE(renderedPiece(list, PitchRules{}, Seed, sound, {1, unit}).channels == piece.channels)
                << "vector unit " << static_cast<int>(unit);
        }
    }
}

// The driver's join of renderer and writer: the header, then each block of frames written as it
// is finished, on one thread or several, each channel drawing from its own stream of the floor's
// draws.
TEST(WrittenAsRendered, FileIsTheReferencesBytes) {
    std::string manyNotes;
    for (int i = 0; i < 300; ++i) {
        manyNotes += std::to_string(i * 97) + " " + (i % 3 == 0 ? "-" : "") + std::to_string(40 + (i * 7) % 80) + " " +
                     std::to_string(1 + (i * 131) % 2000) + "\n";
    }
    std::string dense;  // 1024 notes, most samples past the 16-bit range
    for (std::size_t i = 0; i < DefaultNoteCapacity; ++i) {
        dense += std::to_string(i * 5) + " " + std::to_string(i % 127 + 1) + " 6000\n";
    }
    struct Case {
        const char* name;
        std::string notes;
        int rate = 4000;
    };
    const Case cases[] = {
        {"one millisecond", "0 69 1\n"},
        {"mono, a silent stretch of several blocks between notes", "0 60 100\n9000 64 1500\n"},
        {"stereo, each channel silent where the other sounds", "0 60 3000\n3000 -64 3000\n"},
        {"stereo, four notes clipping on the right, short ones on the left",
         "0 -69 1000\n0 -69 1000\n0 -69 1000\n0 -69 1000\n10 69 6\n10 69 6\n10 69 6\n"},
        {"300 notes in both channels, short and long", manyNotes},
        {"1024 overlapping notes in one channel", dense},
        {"stereo at 44100, a hum period of 2756.25 samples, notes of a millisecond", "0 60 1\n1 -64 1\n2 67 5000\n",
         44100},
    };
    unsigned seed = 20261224;
    for (const Case& c : cases) {
        for (const int threads : {1, 2, 7, 15}) {
            SCOPED_TRACE(testing::Message() << c.name << ", " << threads << " threads");
            const NoteList list = readNoteText(c.notes).list;
            const SoundSettings sound{c.rate};
            Rendering rendering;
            ASSERT_EQ(prepareRendering(pieceSize(list, sound), rendering), 0);
            const NoiseStream noise = seedNoiseDraws(++seed);
            const std::vector<PlacedTone> tones = placeTones(list, PitchRules{}, rendering.size.samples, sound);
            std::string written;
            std::uint64_t done = 0;
            const WavRendering wav = renderWav(
                rendering, tones, sound, noise,
                [&written](const void* bytes, std::size_t size) {
                    written.append(static_cast<const char*>(bytes), size);
                    return true;
                },
                [&done](std::uint64_t frames) { done = frames; }, {threads});
            EXPECT_TRUE(wav.written);
            EXPECT_EQ(done, referenceSamples(list, sound));
            EXPECT_TRUE(written == referenceWavBytes(referencePiece(list, PitchRules{}, seed, nullptr, sound), c.rate))
                << written.size() << " bytes";
        }
    }
}

}  // namespace
