// The background floor, the enveloped tone and the placement of notes in their channels.
#include <algorithm>
#include <cstdlib>
#include <ctime>
#include <vector>

#include "test_support.h"

namespace {

// A tone rendered between guard samples that must stay untouched.
struct GuardedTone {
    static constexpr std::size_t Guard = 16;
    static constexpr std::int16_t GuardValue = 0x5A5A;
    std::vector<std::int16_t> samples;
    std::string line;

    GuardedTone(std::uint32_t n, double frequency, std::int16_t start = 0)
        : samples(n + 2 * Guard, start) {
        std::fill_n(samples.begin(), Guard, GuardValue);
        std::fill_n(samples.end() - Guard, Guard, GuardValue);
        line = printed([&] { generateSineWave(samples.data() + Guard, n, frequency, 10000.0); });
    }
    std::int16_t operator[](std::size_t k) const { return samples[Guard + k]; }
    bool guardsUntouched() const {
        for (std::size_t i = 0; i < Guard; ++i) {
            if (samples[i] != GuardValue || samples[samples.size() - 1 - i] != GuardValue) return false;
        }
        return true;
    }
};

TEST(Tone, A440For100Milliseconds) {
    const GuardedTone tone(400, 440.0);
    const std::int16_t attack[] = {0, 177, 409, 486, 255, -257, -820, -1102};
    for (std::size_t k = 0; k < 8; ++k) EXPECT_EQ(tone[k], attack[k]) << k;
    EXPECT_EQ(tone[364], 2486);
    const std::int16_t lastFour[] = {-409, -730, -545, -177};
    for (std::size_t k = 0; k < 4; ++k) EXPECT_EQ(tone[396 + k], lastFour[k]) << 396 + k;
    EXPECT_EQ(tone.line, "440.00 Hz  (λ ≈   9)\n");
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
    struct Case {
        double hz;
        const char* line;
    };
    const Case cases[] = {
        {1000.0, "1000.00 Hz  (λ ≈   4)\n"}, {2000.0, "2000.00 Hz  (λ ≈   2)\n"},
        {2000.1, "2000.10 Hz  (λ ≈   1)\n"}, {4000.0, "4000.00 Hz  (λ ≈   1)\n"},
        {4000.1, "4000.10 Hz  (λ ≈   0)\n"}, {0.0, "0.00 Hz  (λ ≈   0)\n"},
        {NAN, " nan Hz  (λ ≈   0)\n"},    {INFINITY, " inf Hz  (λ ≈   0)\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.hz);
        const GuardedTone tone(64, c.hz);
        EXPECT_EQ(tone.line, c.line);
        EXPECT_TRUE(tone.guardsUntouched());
    }
}

TEST(Tone, ZeroPeriodIsFullAmplitudeThroughout) {
    const double hz = 5000.0;
    const double step = (hz * 6.283185307179586) * 0.00025;
    const GuardedTone tone(8, hz);
    for (std::size_t k = 0; k < 8; ++k) EXPECT_EQ(tone[k], truncateToInt32(10000.0 * std::sin(step * k))) << k;
}

TEST(Tone, SilentFrequenciesAddNothing) {
    for (double hz : {0.0, static_cast<double>(NAN), static_cast<double>(INFINITY)}) {
        const GuardedTone tone(100, hz, 7);
        for (std::size_t k = 0; k < 100; ++k) ASSERT_EQ(tone[k], 7) << hz << " at " << k;
    }
}

TEST(Tone, SumsSaturateInsteadOfWrapping) {
    // Full amplitude near the sine's peak, on top of 30000 already there.
    const double hz = 1000.0;  // P = 4, sustain from sample 32
    const GuardedTone tone(64, hz, 30000);
    const double step = (hz * 6.283185307179586) * 0.00025;
    const std::int32_t peak = truncateToInt32(10000.0 * std::sin(step * 33));
    ASSERT_EQ(peak, 10000);
    EXPECT_EQ(tone[33], 32767);
    const GuardedTone below(64, hz, -30000);
    EXPECT_EQ(below[33], -20000);
    EXPECT_EQ(below[35], -32768);
}

TEST(Tone, ShortNotesStayWithinTheirSamples) {
    // 440 Hz: P = 9, so 4P = 36, 8P = 72 and 12P = 108.
    const double step = (440.0 * 6.283185307179586) * 0.00025;
    const auto attack = [&](std::uint32_t k) { return truncateToInt32((10000.0 / 8.0) * ((k + 1) / 9.0) * std::sin(step * k)); };
    const auto release = [&](std::uint32_t n, std::uint32_t k) {
        return truncateToInt32(10000.0 * ((n - k) / (9 * 4.0)) * std::sin(step * k));
    };
    for (std::uint32_t n : {1u, 20u, 35u, 36u, 50u, 71u, 72u, 90u, 107u}) {
        SCOPED_TRACE(n);
        const GuardedTone tone(n, 440.0);
        EXPECT_TRUE(tone.guardsUntouched());
        const std::uint32_t releaseStart = n >= 36 ? n - 36 : 0;
        for (std::uint32_t k = 0; k < n; ++k) {
            const std::int32_t expected = (k < 72 ? attack(k) : 0) + (k >= releaseStart ? release(n, k) : 0);
            ASSERT_EQ(tone[k], static_cast<std::int16_t>(expected)) << "k " << k;
        }
    }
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
        EXPECT_EQ(seedNoiseDraws(seed), NoiseSource::Own);
        FeedbackGenerator altered = seededFeedbackGenerator(seed);
        EXPECT_TRUE(feedbackAgreesWithPlatform(altered, seed));
        altered.words[5] ^= 1u << 20;
        EXPECT_FALSE(feedbackAgreesWithPlatform(altered, seed));
#else
        EXPECT_EQ(seedNoiseDraws(seed), NoiseSource::Platform);
#endif
        for (NoiseSource source : {NoiseSource::Own, NoiseSource::Platform}) {
#ifndef __GLIBC__
            if (source == NoiseSource::Own) continue;
#endif
            seedNoiseDraws(seed, source);
            std::srand(seed);
            std::vector<int> draws(10000);
            drawNoise(draws.data(), draws.size());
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
        seedNoiseDraws(Seed, NoiseSource::Own);
        NoiseStream ahead;
        ASSERT_TRUE(splitNoiseDraws(skip, ahead));
        std::vector<int> seeded(5000);
        drawNoise(seeded.data(), seeded.size());
        EXPECT_TRUE(seeded == randDraws(Seed, 0, seeded.size())) << "the seeded stream moved";
        std::vector<int> split(5000);
        drawNoise(ahead, split.data(), split.size());
        EXPECT_TRUE(split == randDraws(Seed, skip, split.size()));
    }
    seedNoiseDraws(Seed, NoiseSource::Platform);
    NoiseStream ahead;
    EXPECT_FALSE(splitNoiseDraws(1, ahead));
}

class FloorFill : public FreshSettings {};

TEST_F(FloorFill, OneDrawPerSampleChannelZeroFirst) {
    constexpr std::uint64_t Samples = 3000;
    ChannelTable channels(2, ChannelBuffer(Samples, 0));
    std::time_t before = 0;
    std::time_t after = 0;
    do {
        before = std::time(nullptr);
        fillBackgroundFloor(channels, 2, Samples);
        after = std::time(nullptr);
    } while (before != after);
    std::srand(static_cast<unsigned>(before));
    bool channelsDiffer = false;
    for (const ChannelBuffer& buffer : channels) {
        for (std::uint64_t i = 0; i < Samples; ++i) {
            ASSERT_EQ(buffer[i], backgroundFloorSample(i, std::rand())) << i;
            ASSERT_LE(std::abs(buffer[i]), 3);
        }
    }
    for (std::uint64_t i = 0; i < Samples; ++i) channelsDiffer = channelsDiffer || channels[0][i] != channels[1][i];
    EXPECT_TRUE(channelsDiffer);
}

class Render : public FreshSettings {};

TEST_F(Render, NotesSitAtTheirSamplesInTheirChannels) {
    static NoteList list;
    ASSERT_EQ(readNoteText("250 60.7 100\n0 -6900.0 50\n600 150.0 10\n", list), 0);
    ChannelTable channels(2, ChannelBuffer(list.endTime * 4, 0));
    const std::string table = printed([&] { renderNotes(list, channels); });
    EXPECT_EQ(table,
              "      250     100 ms    Note 60   (6000.00)    261.63 Hz  (λ ≈  15)\n"
              "        0      50 ms   (Note 69)   6900.00     440.00 Hz  (λ ≈   9)\n"
              "      600      10 ms   (Note  1)   150.00     8.92 Hz  (λ ≈ 448)\n");
    const GuardedTone c4(400, f(6000.0));
    const GuardedTone a4(200, f(6900.0));
    for (std::size_t i = 0; i < channels[0].size(); ++i) {
        const std::int16_t expected = i >= 1000 && i < 1400 ? c4[i - 1000] : 0;
        if (i < 2400) {
            ASSERT_EQ(channels[0][i], expected) << "left " << i;
        }
        ASSERT_EQ(channels[1][i], i < 200 ? a4[i] : 0) << "right " << i;
    }
}

// The floor under every mixing case: -3 to 3.
std::int16_t floorAt(std::size_t i) { return static_cast<std::int16_t>(static_cast<int>(i % 7) - 3); }

// Floor plus every note of the list, summed without bound, by channel and sample.
struct TrueSums {
    std::vector<std::vector<std::int64_t>> total;
    std::size_t backInRange = 0;  // samples whose running sum in file order left the range and came back
};

TrueSums trueSums(const NoteList& list, std::size_t samples) {
    TrueSums sums;
    std::vector<std::vector<bool>> leftRange(2, std::vector<bool>(samples));
    for (std::size_t channel = 0; channel < 2; ++channel) {
        sums.total.emplace_back(samples);
        for (std::size_t i = 0; i < samples; ++i) sums.total[channel][i] = floorAt(i);
    }
    for (int n = 0; n < list.count; ++n) {
        const NoteEvent& note = list.notes[static_cast<std::size_t>(n)];
        const GuardedTone tone(note.duration * 4, f(tune(static_cast<int>(note.note))));
        const auto channel = static_cast<std::size_t>(note.channel);
        for (std::size_t k = 0; k < note.duration * 4u; ++k) {
            std::int64_t& sum = sums.total[channel][note.onset * 4u + k];
            sum += tone[k];
            if (sum > 32767 || sum < -32768) leftRange[channel][note.onset * 4u + k] = true;
        }
    }
    for (std::size_t channel = 0; channel < 2; ++channel) {
        for (std::size_t i = 0; i < samples; ++i) {
            const std::int64_t sum = sums.total[channel][i];
            sums.backInRange += leftRange[channel][i] && sum <= 32767 && sum >= -32768;
        }
    }
    return sums;
}

TEST_F(Render, EachSampleIsTheTrueSumSaturatedOnce) {
    const std::string unison = "0 69 100\n";
    struct Case {
        const char* name;
        std::string notes;
        bool clipsLeft;
        bool clipsRight;
        bool someComeBack;  // a later note brings a sum that passed the limit back into range
    };
    const Case cases[] = {
        {"three in unison", unison + unison + unison, false, false, false},
        {"four in unison", unison + unison + unison + unison, true, false, false},
        {"four on the right, three on the left", "0 -69 100\n0 -69 100\n" + unison + unison + unison +
                                                      "0 -69 100\n0 -69 100\n", false, true, false},
        {"three short notes, attack and release overlapping", "0 69 25\n0 69 25\n0 69 25\n", true, false, false},
        {"four, then one a millisecond later", unison + unison + unison + unison + "1 69 99\n", false, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        static NoteList list;
        ASSERT_EQ(readNoteText(c.notes, list), 0);
        const std::size_t samples = list.endTime * 4;
        ChannelTable channels(2, ChannelBuffer(samples));
        for (ChannelBuffer& buffer : channels) {
            for (std::size_t i = 0; i < samples; ++i) buffer[i] = floorAt(i);
        }
        std::vector<std::uint64_t> clipped;
        printed([&] { clipped = renderNotes(list, channels); });
        const TrueSums sums = trueSums(list, samples);
        ASSERT_EQ(clipped.size(), 2u);
        for (std::size_t channel = 0; channel < 2; ++channel) {
            std::uint64_t outOfRange = 0;
            for (std::size_t i = 0; i < samples; ++i) {
                const std::int64_t sum = sums.total[channel][i];
                outOfRange += sum > 32767 || sum < -32768;
                ASSERT_EQ(channels[channel][i], std::clamp<std::int64_t>(sum, -32768, 32767))
                    << "channel " << channel << " sample " << i << " true sum " << sum;
            }
            EXPECT_EQ(clipped[channel], outOfRange) << "channel " << channel;
            EXPECT_EQ(outOfRange > 0, channel == 0 ? c.clipsLeft : c.clipsRight) << "channel " << channel;
        }
        EXPECT_EQ(sums.backInRange > 0, c.someComeBack);
    }
}

}  // namespace
