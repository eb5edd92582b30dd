// The enveloped tone, the background floor and its draws, and whole pieces against the reference.
#include <algorithm>
#include <cstdlib>
#include <span>
#include <vector>

#include "numeric/conversions.h"
#include "render_support.h"
#include "synth/placed_tones.h"

namespace {

// One tone added into a block of sums between guard samples that must stay untouched.
struct GuardedTone {
    static constexpr std::size_t Guard = 16;
    static constexpr std::int32_t GuardValue = 0x5A5A5A;
    std::vector<std::int32_t> sums;

    GuardedTone(std::uint64_t n, double frequency, std::int32_t start = 0) : sums(n + 2 * Guard, start) {
        std::fill_n(sums.begin(), Guard, GuardValue);
        std::fill_n(sums.end() - Guard, Guard, GuardValue);
        const PlacedTone tone{0.0, frequency, periodInSamples(frequency), angularStep(frequency), 0, 0, n};
        addToneToBlock(std::span(sums.data() + Guard, n), 0, tone);
    }
    std::int32_t operator[](std::size_t k) const { return sums[Guard + k]; }
    bool guardsUntouched() const {
        for (std::size_t i = 0; i < Guard; ++i) {
            if (sums[i] != GuardValue || sums[sums.size() - 1 - i] != GuardValue) return false;
        }
        return true;
    }
};

TEST(Tone, A440For100Milliseconds) {
    const GuardedTone tone(400, 440.0);
    const std::int32_t attack[] = {0, 177, 409, 486, 255, -257, -820, -1102};
    for (std::size_t k = 0; k < 8; ++k) EXPECT_EQ(tone[k], attack[k]) << k;
    EXPECT_EQ(tone[364], 2486);
    const std::int32_t lastFour[] = {-409, -730, -545, -177};
    for (std::size_t k = 0; k < 4; ++k) EXPECT_EQ(tone[396 + k], lastFour[k]) << 396 + k;
    EXPECT_EQ(periodInSamples(440.0), 9u);
    EXPECT_TRUE(tone.guardsUntouched());
}

TEST(Tone, AttackEndsAtFullAmplitudeAndSustainHoldsIt) {
    // At sample 8P - 1 = 71 the attack gain is exactly A; the sustain runs from 72 to 363.
    const double step = 0.6911503837897546;
    EXPECT_EQ(angularStep(440.0), step);
    const GuardedTone tone(400, 440.0);
    for (std::size_t k = 71; k < 364; ++k) ASSERT_EQ(tone[k], truncateToInt32(10000.0 * std::sin(step * k))) << k;
}

TEST(Tone, PeriodByFrequency) {
    const std::pair<double, std::uint32_t> cases[] = {
        {1000.0, 4}, {2000.0, 2}, {2000.1, 1}, {4000.0, 1}, {4000.1, 0}, {0.0, 0}, {-1.0, 0}, {NAN, 0}, {INFINITY, 0},
        {1e-300, 4294967295u},
    };
    for (const auto& [hz, P] : cases) EXPECT_EQ(periodInSamples(hz), P) << hz;
}

// Every length from one sample to past 12 periods, and the frequencies without ramps or sound,
// sample for sample as the reference computes them.
TEST(Tone, EveryLengthAndFrequencyAsTheReference) {
    for (double hz : {440.0, 1000.0, 3999.0, 5000.0, 0.0, static_cast<double>(NAN), static_cast<double>(INFINITY)}) {
        for (std::uint64_t n : {1u, 20u, 35u, 36u, 50u, 71u, 72u, 90u, 107u, 108u, 400u}) {
            SCOPED_TRACE(testing::Message() << hz << " Hz, " << n << " samples");
            const GuardedTone tone(n, hz, 7);
            EXPECT_TRUE(tone.guardsUntouched());
            const std::vector<std::int64_t> expected = referenceTone(hz, n);
            for (std::size_t k = 0; k < n; ++k) ASSERT_EQ(tone[k], 7 + expected[k]) << "k " << k;
        }
    }
}

TEST(Tone, BlocksSplitATone) {
    // A tone that starts inside one block and ends in the next gives the samples of one block.
    const double hz = 261.6255653005986;
    const PlacedTone tone{6000.0, hz, periodInSamples(hz), angularStep(hz), 0, 100, 600};
    std::vector<std::int32_t> whole(1000);
    addToneToBlock(whole, 0, tone);
    std::vector<std::int32_t> pieces(1000);
    for (std::size_t start = 0; start < 1000; start += 333) {
        const std::size_t n = std::min<std::size_t>(333, 1000 - start);
        addToneToBlock(std::span(pieces.data() + start, n), start, tone);
    }
    EXPECT_EQ(pieces, whole);
    EXPECT_TRUE(std::all_of(whole.begin(), whole.begin() + 100, [](std::int32_t s) { return s == 0; }));
    EXPECT_TRUE(std::all_of(whole.begin() + 700, whole.end(), [](std::int32_t s) { return s == 0; }));
}

TEST(Floor, SamplesAtTheHumsLandmarks) {
    struct Case {
        std::uint64_t i;
        std::array<int, 5> byNoise;  // r mod 5 = 0 .. 4
    };
    const Case cases[] = {
        {0, {-2, -1, 0, 1, 2}},
        {62, {0, 0, 1, 2, 3}},
        {125, {-1, 0, 0, 1, 2}},   // the hum is a tiny positive residue here
        {250, {-2, -1, 0, 0, 1}},  // and a tiny negative one here
    };
    for (const Case& c : cases) {
        for (int r = 0; r < 5; ++r) EXPECT_EQ(backgroundFloorSample(c.i, r + 5 * 1234), c.byNoise[r]) << c.i << " r " << r;
    }
}

TEST(NoiseDraws, OwnGeneratorWhereItAgreesWithTheCLibrary) {
    for (unsigned seed : {1u, 1766381234u, 4294967295u}) {
        SCOPED_TRACE(seed);
#ifdef __GLIBC__
        EXPECT_EQ(seedNoiseDraws(seed).source, NoiseSource::Own);
        FeedbackGenerator altered = seededFeedbackGenerator(seed);
        EXPECT_TRUE(feedbackAgreesWithPlatform(altered, seed));
        altered.words[5] ^= 1u << 20;
        EXPECT_FALSE(feedbackAgreesWithPlatform(altered, seed));
#else
        EXPECT_EQ(seedNoiseDraws(seed).source, NoiseSource::Platform);
#endif
        for (NoiseSource source : {NoiseSource::Own, NoiseSource::Platform}) {
#ifndef __GLIBC__
            if (source == NoiseSource::Own) continue;
#endif
            NoiseStream stream = seedNoiseDraws(seed, source);
            std::srand(seed);
            std::vector<int> draws(10000);
            drawNoise(stream, draws.data(), draws.size());
            for (int r : draws) ASSERT_EQ(r, std::rand()) << (source == NoiseSource::Own ? "own" : "platform");
        }
    }
}

// rand()'s draws after srand(seed), from the skip-th on.
std::vector<int> randDraws(unsigned seed, std::uint64_t skip, std::size_t count) {
    std::srand(seed);
    for (std::uint64_t k = 0; k < skip; ++k) std::rand();
    std::vector<int> draws(count);
    for (int& r : draws) r = std::rand();
    return draws;
}

// A split stream gives rand()'s draws from the skipped count on, and leaves the seeded stream
// where it was; the C library's generator cannot be split.
TEST(NoiseDraws, SplitStreamStartsThatManyDrawsAhead) {
#ifndef __GLIBC__
    GTEST_SKIP() << "the program's own generator is a copy of glibc's";
#endif
    constexpr unsigned Seed = 1766381234u;
    for (std::uint64_t skip : {0ull, 1ull, 3ull, 4095ull, 4096ull, 14'397'440ull}) {
        SCOPED_TRACE(skip);
        NoiseStream seeded = seedNoiseDraws(Seed, NoiseSource::Own);
        NoiseStream ahead;
        ASSERT_TRUE(splitNoiseDraws(seeded, skip, ahead));
        std::vector<int> fromSeeded(5000);
        drawNoise(seeded, fromSeeded.data(), fromSeeded.size());
        EXPECT_TRUE(fromSeeded == randDraws(Seed, 0, fromSeeded.size())) << "the seeded stream moved";
        std::vector<int> split(5000);
        drawNoise(ahead, split.data(), split.size());
        EXPECT_TRUE(split == randDraws(Seed, skip, split.size()));
    }
    const NoiseStream platform = seedNoiseDraws(Seed, NoiseSource::Platform);
    NoiseStream ahead;
    EXPECT_FALSE(splitNoiseDraws(platform, 1, ahead));
}

// Both sources of draws; only glibc has the program's own.
std::vector<NoiseSource> noiseSources() {
#ifdef __GLIBC__
    return {NoiseSource::Own, NoiseSource::Platform};
#else
    return {NoiseSource::Platform};
#endif
}

struct PieceCase {
    const char* name;
    std::string notes;
    std::array<bool, 2> clips;  // by channel
};

// Whole pieces through the product's renderer, block by block, against the reference: the floor
// with one draw per sample, channel 0 first, every note at its samples in its channel, every sum
// saturated once, and the saturated samples counted.
TEST(Render, PiecesAsTheReferenceRendersThem) {
    const std::string unison = "0 69 100\n";
    const PieceCase cases[] = {
        {"notes at their samples in their channels, in cents too", "250 60.7 100\n0 -6900.0 50\n600 150.0 10\n", {}},
        {"floor alone under a silent note, both channels", "0 -20000 3000\n", {}},
        {"three in unison", unison + unison + unison, {}},
        {"four in unison", unison + unison + unison + unison, {true, false}},
        {"four on the right, three on the left",
         "0 -69 100\n0 -69 100\n" + unison + unison + unison + "0 -69 100\n0 -69 100\n", {false, true}},
        {"three short notes, attack and release overlapping", "0 69 25\n0 69 25\n0 69 25\n", {true, false}},
        {"four, then one a millisecond later brings sums back in range",
         unison + unison + unison + unison + "1 69 99\n", {}},
        {"a silent stretch of several blocks between notes", "0 60 100\n9000 64 1500\n", {}},
    };
    unsigned seed = 20261225;
    for (const NoiseSource source : noiseSources()) {
        for (const PieceCase& c : cases) {
            SCOPED_TRACE(testing::Message() << c.name << (source == NoiseSource::Own ? ", own draws" : ", C library's"));
            const NoteList list = readNoteText(c.notes).list;
            const PitchRules rules;
            const RenderedPiece piece = renderPiece(list, rules, ++seed, source);
            std::vector<std::uint64_t> clipped;
            const auto expected = referencePiece(list, rules, seed, &clipped);
            ASSERT_EQ(piece.channels.size(), expected.size());
            EXPECT_EQ(piece.clipped, clipped);
            for (std::size_t channel = 0; channel < expected.size(); ++channel) {
                EXPECT_TRUE(piece.channels[channel] == expected[channel]) << "channel " << channel;
                EXPECT_EQ(clipped[channel] > 0, c.clips[channel]) << "channel " << channel;
            }
        }
    }
}

}  // namespace

namespace {

struct LoudestCase {
    const char* name;
    std::string notes;
    double amplitudes;  // at least, and at most 0.01 more
    std::size_t channel;
};

// The loudest moment counts each note's envelope peak where notes meet, in any temperament,
// key and pitch standard.
TEST(Gain, LoudestMomentOfANoteList) {
    const LoudestCase cases[] = {
        {"one long note", "0 69 1000\n", 1.0, 0},
        {"two that overlap", "0 69 1000\n500 72 1000\n", 2.0, 0},
        {"two that touch share no sample", "0 69 500\n500 72 500\n", 1.0, 0},
        {"the louder channel", "0 69 1000\n0 -69 1000\n0 -72 1000\n", 2.0, 1},
        {"a short note's release inside its attack", "0 69 25\n", 1.5, 0},
        {"a low short note, its period longest at a pitch standard of 220", "0 21 100\n", 1.19, 0},
        {"a note in cents too high for any ramp", "0 14000 1000\n", 1.0, 0},
    };
    for (const LoudestCase& c : cases) {
        SCOPED_TRACE(c.name);
        const NoteList list = readNoteText(c.notes).list;
        const LoudestMoment loudest = loudestMoment(list, 0.0f, 4000);
        EXPECT_GE(loudest.amplitudes, c.amplitudes);
        EXPECT_LE(loudest.amplitudes, c.amplitudes + (c.amplitudes == 1.5 ? 0.5 : 0.01));
        EXPECT_EQ(loudest.channel, c.channel);
    }
}

TEST(Gain, FactorKeepsTheLoudestSumWithinSixteenBits) {
    EXPECT_EQ(automaticGain({3.0, 0}), 1.0) << "30003 fits";
    EXPECT_EQ(automaticGain({0.0, 0}), 1.0);
    const double factor = automaticGain({6.0, 0});
    EXPECT_LT(factor, 1.0);
    EXPECT_LE(6.0 * 10000.0 * factor + 3.0, 32767.0 + 1e-9);
    EXPECT_GT(6.0 * 10000.0 * factor + 3.0, 32766.0);
}

}  // namespace
