// The enveloped tone, the background floor and its draws, and whole pieces against the reference.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <span>
#include <vector>

#include "numeric/conversions.h"
#include "render_support.h"
#include "synth/floor.h"
#include "synth/loudness.h"
#include "synth/partials.h"
#include "synth/placed_tones.h"
#include "synth/voicing.h"

namespace {

// A note of n written samples at the frequency, placed at offset as placeTones places it.
PlacedTone toneOf(double frequency, std::uint64_t n, const SoundSettings& sound = {}, std::uint64_t offset = 0) {
    const int rate = sound.sampleRate;
    PlacedTone tone{.cents = 0.0,
                    .frequency = frequency,
                    .offset = offset,
                    .n = n,
                    .amplitude = noteAmplitude(sound),
                    .sampleRate = rate,
                    .tone = sound.tone,
                    .partials = static_cast<std::uint8_t>(partialsBelowHalfRate(sound.tone, frequency, rate))};
    if (sound.tone != Tone::Sine) {
        tone.attack = static_cast<std::uint32_t>(attackSamples(sound.tone, rate));
        tone.release = static_cast<std::uint32_t>(releaseSamples(sound.tone, rate));
    }
    return tone;
}

// One tone added into a block of sums, as long as it sounds, between guard samples that must stay
// untouched.
struct GuardedTone {
    static constexpr std::size_t Guard = 16;
    static constexpr std::int32_t GuardValue = 0x5A5A5A;
    std::vector<std::int32_t> sums;

    GuardedTone(std::uint64_t n, double frequency, std::int32_t start = 0, const SoundSettings& sound = {})
        : GuardedTone(toneOf(frequency, n, sound), start) {}
    GuardedTone(const PlacedTone& tone, std::int32_t start) : sums(soundingEnd(tone) + 2 * Guard, start) {
        std::fill_n(sums.begin(), Guard, GuardValue);
        std::fill_n(sums.end() - Guard, Guard, GuardValue);
        addToneToBlock(std::span(sums.data() + Guard, soundingEnd(tone)), 0, tone);
    }
    std::size_t size() const { return sums.size() - 2 * Guard; }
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
    EXPECT_EQ(periodInSamples(440.0, 4000), 9u);
    EXPECT_TRUE(tone.guardsUntouched());
}

TEST(Tone, AttackEndsAtFullAmplitudeAndSustainHoldsIt) {
    // At sample 8P - 1 = 71 the attack gain is exactly A; the sustain runs from 72 to 363.
    const double step = 0.6911503837897546;
    EXPECT_EQ(angularStep(440.0, 4000), step);
    const GuardedTone tone(400, 440.0);
    for (std::size_t k = 71; k < 364; ++k) ASSERT_EQ(tone[k], truncateToInt32(10000.0 * std::sin(step * k))) << k;
}

TEST(Tone, PeriodByFrequency) {
    const std::pair<double, std::uint32_t> cases[] = {
        {1000.0, 4}, {2000.0, 2}, {2000.1, 1}, {4000.0, 1}, {4000.1, 0}, {0.0, 0}, {-1.0, 0}, {NAN, 0}, {INFINITY, 0},
        {1e-300, 4294967295u},
    };
    for (const auto& [hz, P] : cases) EXPECT_EQ(periodInSamples(hz, 4000), P) << hz;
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
    // A tone that starts inside one block and ends in another gives the samples of one block: the
    // partials' recurrence restarts at the same samples of the note wherever a block begins.
    const double hz = 261.6255653005986;
    for (const SoundSettings sound : {SoundSettings{}, SoundSettings{48000, Tone::Organ}, SoundSettings{44100, Tone::Harpsichord}}) {
        SCOPED_TRACE(sound.sampleRate);
        const PlacedTone tone = toneOf(hz, 6000, sound, 100);
        std::vector<std::int32_t> whole(10000);
        addToneToBlock(whole, 0, tone);
        std::vector<std::int32_t> pieces(10000);
        for (std::size_t start = 0; start < 10000; start += 333) {
            const std::size_t n = std::min<std::size_t>(333, 10000 - start);
            addToneToBlock(std::span(pieces.data() + start, n), start, tone);
        }
        EXPECT_EQ(pieces, whole);
        const auto end = static_cast<std::ptrdiff_t>(soundingEnd(tone));
        EXPECT_TRUE(std::all_of(whole.begin(), whole.begin() + 100, [](std::int32_t s) { return s == 0; }));
        EXPECT_TRUE(std::all_of(whole.begin() + end, whole.end(), [](std::int32_t s) { return s == 0; }));
        EXPECT_TRUE(std::any_of(whole.begin() + 100, whole.begin() + 6100, [](std::int32_t s) { return s > 2000; }));
    }
}

// A sine at any rate gives the reference's samples exactly; a tone of partials lies within 1 of
// the direct formula at each sample. Every length around the envelope's edges, from one sample to
// past 12 periods, and frequencies whose partials reach or pass half the rate.
TEST(Tone, EveryRateAndToneAsTheReference) {
    struct Case {
        int rate;
        Tone tone;
        double hz;
    };
    const Case cases[] = {
        {11025, Tone::Sine, 440.0},
        {48000, Tone::Sine, 261.6255653005986},
        {96000, Tone::Sine, 60000.0},  // folds back
        {4000, Tone::Organ, 523.2511306011972},  // C5: three partials below 2000 Hz
        {48000, Tone::Organ, 261.6255653005986},
        {44100, Tone::Organ, 27.5},
        {8000, Tone::Organ, 1000.0},  // its fourth partial at half the rate is left out
        {8000, Tone::Organ, 4500.0},  // nothing below half the rate
        {48000, Tone::Organ, 0.0},
        {48000, Tone::Organ, static_cast<double>(NAN)},
        {48000, Tone::Harpsichord, 110.0},
        {22050, Tone::Harpsichord, 1500.0},
        {96000, Tone::Harpsichord, 55.0},
        {7919, Tone::Organ, 440.0},  // a prime rate: no whole number of samples per millisecond
        {4001, Tone::Harpsichord, 261.6255653005986},
        {44099, Tone::Sine, 329.6275569128699},
    };
    for (const Case& c : cases) {
        const SoundSettings sound{c.rate, c.tone};
        // A sine's envelope follows its period; a tone of partials' its milliseconds.
        const std::uint64_t P = referencePeriod(c.hz, c.rate);
        const std::uint64_t ms = static_cast<std::uint64_t>(c.rate) / 1000;
        std::vector<std::uint64_t> lengths{1, 2, 500};
        if (c.tone != Tone::Sine) {
            lengths = {1, 2, ms - 1, ms, ms + 1, 10 * ms - 1, 10 * ms, 10 * ms + 1, 40 * ms, 40 * ms + 777};
        } else if (P > 0) {
            lengths = {1, 2, 4 * P - 1, 4 * P, 4 * P + 1, 8 * P - 1, 8 * P, 12 * P - 1, 12 * P, 12 * P + 500};
        }
        for (const std::uint64_t n : lengths) {
            SCOPED_TRACE(testing::Message() << c.rate << " Hz, tone " << static_cast<int>(c.tone) << ", " << c.hz
                                            << " Hz, " << n << " samples");
            const GuardedTone tone(n, c.hz, 7, sound);
            EXPECT_TRUE(tone.guardsUntouched());
            const std::vector<std::int64_t> expected = referenceTone(c.hz, n, referenceSound(sound));
            ASSERT_EQ(tone.size(), expected.size());
            const std::int64_t allowed = c.tone == Tone::Sine ? 0 : 1;
            for (std::size_t k = 0; k < expected.size(); ++k) {
                ASSERT_LE(std::abs(tone[k] - 7 - expected[k]), allowed) << "k " << k;
            }
        }
    }
}

TEST(Tone, PartialsBelowHalfTheRateSound) {
    struct Case {
        Tone tone;
        double hz;
        int rate;
        std::uint32_t sounding;
    };
    const Case cases[] = {
        {Tone::Organ, 523.2511306011972, 4000, 3},  // C5: 2093 Hz lies past 2000
        {Tone::Organ, 250.0, 4000, 7},              // 8 × 250 Hz is half the rate: left out
        {Tone::Organ, 1999.0, 4000, 1},
        {Tone::Organ, 2000.0, 4000, 0},
        {Tone::Organ, 0.0, 4000, 8},
        {Tone::Organ, static_cast<double>(NAN), 48000, 0},
        {Tone::Organ, static_cast<double>(INFINITY), 48000, 0},
        {Tone::Harpsichord, 1500.0, 48000, 15},
        {Tone::Harpsichord, 27.5, 44100, 16},
        {Tone::Sine, 3000.0, 4000, 1},  // a sine folds back instead
    };
    for (const Case& c : cases) {
        EXPECT_EQ(partialsBelowHalfRate(c.tone, c.hz, c.rate), c.sounding) << c.hz << " Hz at " << c.rate;
    }
}

// The levels add up to 1: however the partials meet, no sample passes the note's amplitude.
TEST(Tone, PartialsNeverPassTheAmplitude) {
    for (const Tone t : {Tone::Organ, Tone::Harpsichord}) {
        for (const double hz : {27.5, 110.0, 261.6255653005986, 1046.5022612023945}) {
            SCOPED_TRACE(testing::Message() << static_cast<int>(t) << " " << hz << " Hz");
            const GuardedTone tone(48000, hz, 0, {48000, t, 0.8});  // 8000 at most
            std::int32_t peak = 0;
            for (std::size_t k = 0; k < tone.size(); ++k) peak = std::max(peak, std::abs(tone[k]));
            EXPECT_LE(peak, 8000);
            EXPECT_GT(peak, 2000);
        }
    }
}

// The values one frequency's notes share, filled on one thread or several, are those each note
// computes alone; a frequency of one note, whose sharing would save nothing, is computed alone.
TEST(Tone, SharedValuesAreThoseComputedNoteByNote) {
    for (const Tone t : {Tone::Sine, Tone::Organ, Tone::Harpsichord}) {
        for (const int threads : {1, 5}) {
            SCOPED_TRACE(testing::Message() << static_cast<int>(t) << ", " << threads << " threads");
            const SoundSettings sound{48000, t};
            const double hz = 329.6275569128699;
            const std::vector<PlacedTone> tones{toneOf(440.0, 300000, sound, 0), toneOf(hz, 300000, sound, 0),
                                                toneOf(hz, 1000, sound, 340000), toneOf(hz, 20, sound, 345000)};
            SharedTable shared;
            shareValues(tones, shared, threads);
            EXPECT_EQ(shared.size(), 1u);
            EXPECT_EQ(sharedValuesOf(shared, tones[0]), nullptr);
            std::vector<std::int32_t> fromShared(350000);
            std::vector<std::int32_t> direct(350000);
            for (std::size_t i = 0; i < tones.size(); ++i) {
                const SharedValues* values = sharedValuesOf(shared, tones[i]);
                if (i > 0) {
                    ASSERT_NE(values, nullptr);
                }
                addToneToBlock(std::span<std::int32_t>(fromShared), 0, tones[i], values, nullptr, VectorUnit::Plain);
                addToneToBlock(direct, 0, tones[i]);
            }
            EXPECT_EQ(fromShared, direct);
        }
    }
}

// A note's first sample is floor(onset × rate / 1000) and its count floor(duration × rate / 1000):
// a note ending at t ms never shares a sample with one starting there.
TEST(Place, SamplesAtTheRate) {
    struct Case {
        int rate;
        std::uint64_t offsets[3];
        std::uint64_t counts[3];
    };
    const Case cases[] = {
        {4000, {4, 160, 164}, {156, 4, 40}},
        {11025, {11, 441, 452}, {429, 11, 110}},  // 11 + floor(429.975) ends at 440, before 441
        {44100, {44, 1764, 1808}, {1719, 44, 441}},
        {7919, {7, 316, 324}, {308, 7, 79}},  // a prime: 316.76 and 324.679 rounded down
        {96000, {96, 3840, 3936}, {3744, 96, 960}},
    };
    const NoteList list = readNoteText("1 60 39\n40 64 1\n41 67 10\n").list;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rate);
        const std::vector<PlacedTone> tones = placeTones(list, PitchRules{}, list.endTime * c.rate / 1000, {c.rate});
        for (std::size_t i = 0; i < 3; ++i) {
            EXPECT_EQ(tones[i].offset, c.offsets[i]) << i;
            EXPECT_EQ(tones[i].n, c.counts[i]) << i;
            EXPECT_EQ(periodOf(tones[i]), referencePeriod(tones[i].frequency, c.rate)) << i;
            EXPECT_EQ(tones[i].sampleRate, c.rate);
        }
        EXPECT_LE(tones[0].offset + tones[0].n, tones[1].offset);
        EXPECT_LE(tones[1].offset + tones[1].n, tones[2].offset);
    }
}

TEST(Floor, SamplesAtTheHumsLandmarks) {
    struct Case {
        int rate;
        std::uint64_t i;
        std::array<int, 5> byNoise;  // r mod 5 = 0 .. 4
    };
    const Case cases[] = {
        {4000, 0, {-2, -1, 0, 1, 2}},
        {4000, 62, {0, 0, 1, 2, 3}},
        {4000, 125, {-1, 0, 0, 1, 2}},    // the hum is a tiny positive residue here
        {4000, 250, {-2, -1, 0, 0, 1}},   // and a tiny negative one here
        {48000, 250, {-1, 0, 0, 2, 3}},   // a hair below 1, which rounds up in 1 + h and 2 + h
        {48000, 750, {0, 1, 2, 3, 4}},    // exactly 2
        {48000, 1750, {-2, -1, 0, 0, 1}}, // a hair below -1
        {44100, 2756, {-2, -1, 0, 0, 1}}, // a quarter sample before the end of the first period of 2756.25
    };
    for (const Case& c : cases) {
        for (int r = 0; r < 5; ++r) {
            EXPECT_EQ(backgroundFloorSample(c.i, r + 5 * 1234, c.rate), c.byNoise[r]) << c.rate << " " << c.i << " r " << r;
        }
    }
}

// At every rate the table-driven floor gives the formula's samples over several repeats of the
// hum, from starts at every kind of phase; at rates where a hum period is not a whole number of
// samples the table spans the 16 periods of one second.
TEST(Floor, EveryRateAsTheFormula) {
    for (const int rate : {4000, 8000, 11025, 16000, 22050, 32000, 44100, 48000, 88200, 96000, 4001, 7919, 44099, 95999}) {
        SCOPED_TRACE(rate);
        const FloorTable table = buildFloorTable(rate);
        EXPECT_EQ(table.bases.size(), humRepeatSamples(rate));
        for (const std::uint64_t first : {0ull, 1ull, 250ull, 2755ull, 11024ull, 987654321ull}) {
            const std::uint64_t count = 3 * table.bases.size() + 17;
            std::vector<std::int16_t> fast(count);
            NoiseStream noise = seedNoiseDraws(42);
            fillFloorSamples(table, noise, fast.data(), first, count);
            std::srand(42);
            for (std::uint64_t k = 0; k < count; ++k) {
                ASSERT_EQ(fast[k], backgroundFloorSample(first + k, std::rand(), rate)) << "sample " << first + k;
            }
        }
    }
    EXPECT_EQ(humRepeatSamples(4000), 250u);
    EXPECT_EQ(humRepeatSamples(44100), 11025u);
    EXPECT_EQ(humRepeatSamples(7919), 7919u);
}

// rand()'s draws after srand(seed), from the skip-th on.
std::vector<int> randDraws(unsigned seed, std::uint64_t skip, std::size_t count) {
    std::srand(seed);
    for (std::uint64_t k = 0; k < skip; ++k) std::rand();
    std::vector<int> draws(count);
    for (int& r : draws) r = std::rand();
    return draws;
}

// A stream taken ahead gives rand()'s draws from the skipped count on, and leaves the seeded
// stream where it was.
TEST(NoiseDraws, StreamAheadStartsThatManyDrawsOn) {
    constexpr unsigned Seed = 1766381234u;
    for (std::uint64_t skip : {0ull, 1ull, 3ull, 28ull, 30ull, 31ull, 32ull, 61ull, 62ull, 4095ull, 4096ull, 1'000'003ull,
                               14'397'440ull}) {
        SCOPED_TRACE(skip);
        NoiseStream seeded = seedNoiseDraws(Seed);
        NoiseStream ahead = noiseDrawsAhead(seeded, skip);
        std::vector<int> fromSeeded(5000);
        drawNoise(seeded, fromSeeded.data(), fromSeeded.size());
        EXPECT_TRUE(fromSeeded == randDraws(Seed, 0, fromSeeded.size())) << "the seeded stream moved";
        std::vector<int> split(5000);
        drawNoise(ahead, split.data(), split.size());
        EXPECT_TRUE(split == randDraws(Seed, skip, split.size()));
    }
}

// Jumps too long to draw through: one jump of a + b lands where a jump of a, then b drawn, does,
// and where jumps of a and of b one after the other do.
TEST(NoiseDraws, JumpsAddUp) {
    const FeedbackGenerator seeded = seededFeedbackGenerator(42);
    for (const std::uint64_t a : {4096ull, 1ull << 32, 14'400'000ull * 15, (1ull << 40) + 12345}) {
        for (const std::uint64_t b : {1ull, 31ull, 70'001ull}) {
            SCOPED_TRACE(testing::Message() << a << " + " << b);
            FeedbackGenerator drawn = jumpFeedback(seeded, feedbackJump(a));
            std::vector<int> skipped(b);
            drawFeedback(drawn, skipped.data(), skipped.size());
            const FeedbackGenerator jumped = jumpFeedback(seeded, feedbackJump(a + b));
            EXPECT_EQ(jumped.words, drawn.words);
            EXPECT_EQ(jumpFeedback(jumpFeedback(seeded, feedbackJump(b)), feedbackJump(a)).words, drawn.words);
        }
    }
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
    for (const PieceCase& c : cases) {
        SCOPED_TRACE(c.name);
        const NoteList list = readNoteText(c.notes).list;
        const PitchRules rules;
        const RenderedPiece piece = renderedPiece(list, rules, ++seed);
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

// How many notes sound at each sample of each channel, as the reference places them, a tone of
// partials' release included.
std::vector<std::vector<std::int64_t>> notesSounding(const NoteList& list, const SoundSettings& sound) {
    const std::uint64_t samples = referenceSamples(list, sound);
    const auto rate = static_cast<std::uint64_t>(sound.sampleRate);
    std::vector<std::vector<std::int64_t>> count(static_cast<std::size_t>(list.channelCount), std::vector<std::int64_t>(samples));
    for (const NoteEvent& note : list.notes) {
        const std::uint64_t first = std::uint64_t{note.onset} * rate / 1000;
        const std::uint64_t n = std::uint64_t{note.duration} * rate / 1000;
        const std::uint64_t end = n == 0 ? first : first + n + referenceReleaseSamples(referenceSound(sound));
        for (std::uint64_t k = first; k < std::min(end, samples); ++k) ++count[static_cast<std::size_t>(note.channel)][k];
    }
    return count;
}

// Pieces at other rates and in other tones through the whole renderer, against the reference:
// a sine's samples exactly, a tone of partials within 1 for each note sounding at the sample.
TEST(Render, PiecesAtOtherRatesAndTones) {
    struct Case {
        const char* name;
        SoundSettings sound;
        std::string notes;
    };
    const Case cases[] = {
        {"sine at 44100, notes of a millisecond end to end, stereo", {44100, Tone::Sine},
         "0 60 1\n1 64 1\n2 67 39\n41 -72 300\n41 -76 7\n"},
        {"sine at 96000, a note near half the rate", {96000, Tone::Sine}, "0 127 300\n100 -6900 50\n"},
        {"sine at 8000 above half the rate, folded back", {8000, Tone::Sine}, "0 108 200\n"},
        {"organ at 48000, five voices clipping", {48000, Tone::Organ},
         "0 48 500\n0 60 500\n0 64 500\n0 67 500\n0 72 500\n500 60 20\n"},
        {"organ at 8000, a note with no partial below 4000 Hz", {8000, Tone::Organ}, "0 108 200\n100 72 100\n"},
        {"harpsichord at 22050, both channels, a short note", {22050, Tone::Harpsichord},
         "0 -40 700\n100 -52 50\n300 45 2\n310 9000 390\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const NoteList list = readNoteText(c.notes).list;
        const RenderedPiece piece = renderedPiece(list, PitchRules{}, 1234, c.sound);
        std::vector<std::uint64_t> clipped;
        const auto expected = referencePiece(list, PitchRules{}, 1234, &clipped, c.sound);
        ASSERT_EQ(piece.channels.size(), expected.size());
        if (c.sound.tone == Tone::Sine) {
            EXPECT_TRUE(piece.channels == expected);
            EXPECT_EQ(piece.clipped, clipped);
            continue;
        }
        const auto sounding = notesSounding(list, c.sound);
        for (std::size_t channel = 0; channel < expected.size(); ++channel) {
            ASSERT_EQ(piece.channels[channel].size(), expected[channel].size());
            for (std::size_t i = 0; i < expected[channel].size(); ++i) {
                ASSERT_LE(std::abs(piece.channels[channel][i] - expected[channel][i]), sounding[channel][i])
                    << "channel " << channel << " sample " << i;
            }
        }
    }
}

// One preparation serves several renderings: the same piece again, the piece in another
// temperament, each as a fresh preparation gives it; a sink that answers false ends the rendering
// there.
TEST(Render, OnePreparationServesManyRenderings) {
    const NoteList list = readNoteText("0 60 1500\n200 -64 1800\n1000 67 900\n").list;
    PitchRules werckmeister;
    selectTuning(8, 0, werckmeister.temperament);
    Rendering rendering;
    ASSERT_EQ(prepareRendering(pieceSize(list, SoundSettings{}), rendering), 0);
    const auto rendered = [&](const PitchRules& rules) {
        const std::vector<PlacedTone> tones = placeTones(list, rules, rendering.size.samples);
        std::vector<std::vector<std::int16_t>> channels(2);
        const NoiseStream noise = seedNoiseDraws(77);
        renderPiece(rendering, tones, {}, noise, [&](std::uint64_t, std::size_t count, const std::int16_t* const* frames) {
            for (std::size_t c = 0; c < 2; ++c) channels[c].insert(channels[c].end(), frames[c], frames[c] + count);
            return true;
        });
        return channels;
    };
    const auto first = rendered(PitchRules{});
    EXPECT_EQ(first, renderedPiece(list, PitchRules{}, 77).channels);
    EXPECT_EQ(rendered(werckmeister), renderedPiece(list, werckmeister, 77).channels);
    EXPECT_EQ(rendered(PitchRules{}), first);
    EXPECT_NE(rendered(werckmeister), first);

    std::size_t blocks = 0;
    const NoiseStream noise = seedNoiseDraws(77);
    renderPiece(rendering, placeTones(list, PitchRules{}, rendering.size.samples), {}, noise,
                [&blocks](std::uint64_t, std::size_t, const std::int16_t* const*) { return ++blocks < 2; });
    EXPECT_EQ(blocks, 2u) << "of " << (rendering.size.samples + 4095) / 4096;
}

// More notes at once than 32-bit sums can hold: every sample saturates as the true sum does.
TEST(Render, NotesBeyondThirtyTwoBitSums) {
    constexpr std::int64_t Count = 220000;  // 220000 × 10000 passes 2^31
    NoteList list;
    list.notes.assign(Count, NoteEvent{0, 69.0f, 100, 0});
    list.endTime = 100;
    const RenderedPiece piece = renderedPiece(list, PitchRules{}, 5);
    // The sums add up: the floor, and Count times one note.
    const auto floor = referenceChannels({}, 1, 400, 5);
    const std::vector<std::int64_t> one = referenceTone(440.0, 400);
    std::vector<std::int16_t> expected(400);
    for (std::size_t k = 0; k < 400; ++k) expected[k] = saturateToInt16(floor[0][k] + Count * one[k]);
    ASSERT_EQ(piece.channels.size(), 1u);
    EXPECT_EQ(piece.channels[0], expected);
    EXPECT_GT(std::count(expected.begin(), expected.end(), 32767), 100);
    EXPECT_GT(std::count(expected.begin(), expected.end(), -32768), 100);
}

// Pieces longer than a span of the threads, notes across the spans' edges, in both channels, at
// several rates and tones, beyond 32-bit sums: on every number of threads the blocks come in the
// same order with the same bytes and the same saturated counts as on one.
TEST(Render, EveryNumberOfThreadsGivesTheBytesOfOne) {
    struct Case {
        const char* name;
        std::string notes;
        SoundSettings sound;
    };
    std::string spanEdges;  // a span is 65536 frames: 16384 ms at 4000 Hz
    for (int i = 0; i < 120; ++i) {
        const int onset = 16384 * (i % 4) + i % 7 - 3;  // from 3 ms before an edge to 3 ms after it
        spanEdges += std::to_string(std::max(onset, 0)) + " " + (i % 2 == 0 ? "-" : "") + std::to_string(30 + i % 70) +
                     " " + std::to_string(1 + (i * 997) % 20000) + "\n";
    }
    std::string clipping;  // most samples of the left channel past 16 bits
    for (int i = 0; i < 400; ++i) clipping += std::to_string(i * 90) + " " + std::to_string(40 + i % 50) + " 30000\n";
    const Case cases[] = {
        {"stereo at 4000 across the spans' edges", spanEdges, {}},
        {"one channel clipping for most of a minute", clipping, {}},
        {"organ at 48000, stereo, a release running on past a span's edge",
         "0 48 2000\n700 -67 1500\n1360 60 1360\n1365 72 1\n1366 76 1000\n", {48000, Tone::Organ}},
        {"harpsichord at 22050", "0 40 5000\n2972 52 30\n2973 64 3000\n", {22050, Tone::Harpsichord}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const NoteList list = readNoteText(c.notes).list;
        const RenderedPiece one = renderedPiece(list, PitchRules{}, 99, c.sound);
        for (const int threads : {2, 7, 15}) {
            SCOPED_TRACE(testing::Message() << threads << " threads");
            const RenderedPiece many = renderedPiece(list, PitchRules{}, 99, c.sound, {threads});
            EXPECT_TRUE(many.channels == one.channels);
            EXPECT_EQ(many.clipped, one.clipped);
        }
    }
    NoteList wide;  // sums past 32 bits
    wide.notes.assign(220000, NoteEvent{16380, 69.0f, 20, 0});
    wide.endTime = 16400;
    EXPECT_TRUE(renderedPiece(wide, PitchRules{}, 5, {}, {4}).channels ==
                renderedPiece(wide, PitchRules{}, 5).channels);
}

// A sink that answers false ends the rendering at that block on any number of threads; the
// saturated samples are counted up to it.
TEST(Render, AFalseAnswerEndsTheThreadsAtThatBlock) {
    std::string notes;
    for (int i = 0; i < 40; ++i) notes += std::to_string(i * 2000) + " 69 2000\n" + std::to_string(i * 2000) + " 69 2000\n";
    notes += "0 69 80000\n0 69 80000\n";  // four in unison: every block clips
    const NoteList list = readNoteText(notes).list;
    Rendering rendering;
    ASSERT_EQ(prepareRendering(pieceSize(list, SoundSettings{}), rendering), 0);
    const std::vector<PlacedTone> tones = placeTones(list, PitchRules{}, rendering.size.samples);
    for (const int threads : {1, 3, 15}) {
        for (const std::size_t stopAfter : {1u, 17u, 40u}) {
            SCOPED_TRACE(testing::Message() << threads << " threads, " << stopAfter << " blocks");
            std::vector<std::uint64_t> firsts;
            NoiseStream noise = seedNoiseDraws(3);
            const RenderResult result = renderPiece(rendering, tones, {}, noise,
                                                    [&](std::uint64_t first, std::size_t, const std::int16_t* const*) {
                                                        firsts.push_back(first);
                                                        return firsts.size() < stopAfter;
                                                    }, nullptr, {threads});
            ASSERT_EQ(firsts.size(), stopAfter);
            EXPECT_EQ(firsts.back(), (stopAfter - 1) * 4096);
            ASSERT_EQ(result.clipped.size(), 1u);
            EXPECT_GT(result.clipped[0], 0u);
            EXPECT_LE(result.clipped[0], stopAfter * 4096);
            NoiseStream again = seedNoiseDraws(3);
            std::uint64_t clipped = 0;
            std::size_t blocks = 0;
            renderPiece(rendering, tones, {}, again, [&](std::uint64_t, std::size_t count, const std::int16_t* const* frames) {
                for (std::size_t i = 0; i < count; ++i) clipped += frames[0][i] == 32767 || frames[0][i] == -32768;
                return ++blocks < stopAfter;
            });
            EXPECT_EQ(result.clipped[0], clipped) << "against the samples at the bounds on one thread";
        }
    }
}

}  // namespace

namespace {

// A-weighting against the values IEC 61672-1 tabulates at the exact frequencies 1000 × 10^(k/10) Hz,
// to the 0.1 dB they are given in.
TEST(Voicing, AWeightingFollowsTheStandardsTable) {
    const double tabulated[] = {-70.4, -63.4, -56.7, -50.5, -44.7, -39.4, -34.6, -30.2, -26.2, -22.5, -19.1, -16.1,
                                -13.4, -10.9, -8.6,  -6.6,  -4.8,  -3.2,  -1.9,  -0.8,  0.0,   0.6,   1.0,   1.2,
                                1.3,   1.2,   1.0,   0.5,   -0.1,  -1.1,  -2.5,  -4.3,  -6.6,  -9.3};
    for (std::size_t i = 0; i < std::size(tabulated); ++i) {
        const double hz = 1000.0 * std::pow(10.0, (static_cast<double>(i) - 20.0) / 10.0);
        EXPECT_NEAR(20.0 * std::log10(aWeighting(hz)), tabulated[i], 0.05) << hz << " Hz";
    }
    EXPECT_EQ(aWeighting(1000.0), 1.0);
}

// Equal-loudness voicing: the note that the curve weighs least keeps the amplitude, each other one
// falls by its A-weighted level against that note's; below 20 Hz the curve holds; silent notes and
// the flat voicing keep theirs.
TEST(Voicing, EachNoteAtTheSameWeightedLevel) {
    const NoteList list = readNoteText("0 36 100\n0 72 100\n0 12 100\n0 nan 100\n").list;  // C2, C5, 16 Hz, silent
    const std::uint64_t samples = 400;
    SoundSettings sound;
    sound.voicing = Voicing::EqualLoudness;
    const std::vector<PlacedTone> voiced = placeTones(list, PitchRules{}, samples, sound);
    const std::vector<PlacedTone> flat = placeTones(list, PitchRules{}, samples);
    ASSERT_EQ(voiced.size(), 4u);
    EXPECT_EQ(voiced[2].amplitude, NoteAmplitude) << "16 Hz, held at the curve's 20 Hz, weighs least";
    EXPECT_NEAR(voiced[0].amplitude / NoteAmplitude, aWeighting(20.0) / aWeighting(voiced[0].frequency), 1e-12);
    EXPECT_NEAR(voiced[1].amplitude / NoteAmplitude, aWeighting(20.0) / aWeighting(voiced[1].frequency), 1e-12);
    EXPECT_EQ(voiced[3].amplitude, NoteAmplitude);
    for (const PlacedTone& tone : flat) EXPECT_EQ(tone.amplitude, NoteAmplitude);
    // An organ note weighs its partials, which lie higher than its fundamental.
    sound.tone = Tone::Organ;
    const std::vector<PlacedTone> organ = placeTones(readNoteText("0 36 100\n0 72 100\n").list, PitchRules{}, 4000, sound);
    EXPECT_EQ(organ[0].amplitude, NoteAmplitude) << "C2 weighs less than C5";
    EXPECT_LT(organ[1].amplitude, 0.5 * NoteAmplitude);
    EXPECT_GT(organ[1].amplitude, aWeighting(voiced[0].frequency) / aWeighting(voiced[1].frequency) * NoteAmplitude)
        << "less apart than the two sines";
}

}  // namespace

namespace {

// The envelope's largest value at any of its n samples with period P, straight from its ramps:
// the attack rising over 8 periods, the sustain, the release falling over the last 4, the attack
// and the release adding where a short note has both at once.
double envelopeMaximum(std::uint64_t n, std::uint64_t P) {
    if (P == 0) return 1.0;
    double largest = 0.0;
    for (std::uint64_t k = 0; k < n; ++k) {
        const bool attacking = k < 8 * P;
        const bool releasing = k + 4 * P >= n;
        double gain = attacking ? static_cast<double>(k + 1) / static_cast<double>(8 * P) : releasing ? 0.0 : 1.0;
        if (releasing) gain += static_cast<double>(n - k) / static_cast<double>(4 * P);
        largest = std::max(largest, gain);
    }
    return largest;
}

// The largest envelope a MIDI note of the duration can have at 4000 Hz: its period may be any
// one between those at the highest and the lowest frequency it takes in any temperament, key
// and pitch standard from 220 to 880 Hz.
double largestEnvelope(int note, std::uint32_t durationMs) {
    double lowest = HUGE_VAL;
    double highest = 0.0;
    for (std::size_t row = 0; row < Tunings.size(); ++row) {
        for (int key = 0; key < 12; ++key) {
            Temperament temperament;
            selectTuning(static_cast<int>(row), key, temperament);
            for (const float standard : {220.0f, 880.0f}) {
                const double hz = referenceFrequency(static_cast<float>(note), temperament.offsets, 0.0f, standard);
                lowest = std::min(lowest, hz);
                highest = std::max(highest, hz);
            }
        }
    }
    const std::uint64_t n = std::uint64_t{durationMs} * 4;
    double largest = 0.0;
    for (std::uint64_t P = referencePeriod(highest); P <= referencePeriod(lowest); ++P) {
        largest = std::max(largest, envelopeMaximum(n, P));
    }
    return largest;
}

struct LoudestCase {
    const char* name;
    std::string notes;
    double amplitudes;
    std::size_t channel;
};

// The loudest moment counts each note's envelope peak where notes meet, in any temperament,
// key and pitch standard: a short note's peak is the largest its envelope reaches at any period
// it can have, to the last sample of its ramps.
TEST(Gain, LoudestMomentOfANoteList) {
    const LoudestCase cases[] = {
        {"one long note", "0 69 1000\n", 1.0, 0},
        {"two that overlap", "0 69 1000\n500 72 1000\n", 2.0, 0},
        {"two that touch share no sample", "0 69 500\n500 72 500\n", 1.0, 0},
        {"the louder channel", "0 69 1000\n0 -69 1000\n0 -72 1000\n", 2.0, 1},
        {"a short note's release inside its attack", "0 69 25\n", largestEnvelope(69, 25), 0},
        {"a low short note, its period longest at a pitch standard of 220", "0 21 100\n", largestEnvelope(21, 100), 0},
        {"a note shorter than its release", "0 69 2\n", largestEnvelope(69, 2), 0},
        {"two short notes at once, beside a long one", "0 69 25\n0 69 25\n0 -60 1000\n", 2 * largestEnvelope(69, 25), 0},
        {"a note in cents too high for any ramp", "0 14000 1000\n", 1.0, 0},
    };
    for (const LoudestCase& c : cases) {
        SCOPED_TRACE(c.name);
        const NoteList list = readNoteText(c.notes).list;
        const LoudestMoment loudest = loudestMoment(list, 0.0f, 4000);
        EXPECT_NEAR(loudest.amplitudes, c.amplitudes, 1e-12);
        EXPECT_EQ(loudest.channel, c.channel);
    }
    EXPECT_GT(largestEnvelope(69, 25), 1.5) << "the short notes' cases are short";
}

// A tone of partials rises and falls over fixed milliseconds, its fall after the written end: where
// legato notes meet, the sum peaks as the new note reaches full strength. At 4000 Hz the organ rises
// over 40 samples and falls over 80, the harpsichord over 4 and 120: (80 − 39) / 80 + 1 and
// (120 − 3) / 120 + 1. The same at any stretch, for the envelope does not follow the pitch.
TEST(Gain, LoudestMomentOfTonesOfPartials) {
    struct Case {
        const char* name;
        std::string notes;
        Tone tone;
        double amplitudes;  // exactly
        std::size_t channel;
    };
    const Case cases[] = {
        {"one organ note", "0 69 1000\n", Tone::Organ, 1.0, 0},
        {"an organ note ending before it is risen: it falls from where it got", "0 69 5\n", Tone::Organ, 0.5, 0},
        {"two organ notes legato", "0 69 1000\n1000 72 1000\n", Tone::Organ, 1.5125, 0},
        {"two harpsichord notes legato", "0 69 1000\n1000 72 1000\n", Tone::Harpsichord, 1.975, 0},
        {"a harpsichord chord on the right, a note on the left", "0 60 500\n0 -64 500\n0 -67 500\n",
         Tone::Harpsichord, 2.0, 1},
        {"the release of the last note does not meet the next one's start", "0 69 1000\n1021 72 1000\n",
         Tone::Organ, 1.0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const NoteList list = readNoteText(c.notes).list;
        for (const float highSharp : {0.0f, 9.5f}) {
            const LoudestMoment loudest = loudestMoment(list, highSharp, 4000, c.tone);
            EXPECT_EQ(loudest.amplitudes, c.amplitudes);
            EXPECT_EQ(loudest.channel, c.channel);
        }
    }
    // At 44100 the organ rises over 441 samples and falls over 882: (882 − 440) / 882 + 1.
    EXPECT_EQ(loudestMoment(readNoteText("0 69 1000\n1000 72 1000\n").list, 0.0f, 44100, Tone::Organ).amplitudes,
              1.0 + 442.0 / 882.0);
}

// Random legato and overlapping pieces of partials: the loudest moment is the largest sum of the
// notes' envelopes over the samples, each envelope worked out here sample by sample from its
// ramps: a rise over the attack, the held level, a fall over the release after the written end.
TEST(Gain, LoudestMomentOfPartialsIsTheLargestSumSampleBySample) {
    struct Timing {
        int rate;
        Tone tone;
        std::uint64_t attack;
        std::uint64_t release;
    };
    std::srand(32);
    for (const Timing& t : {Timing{4000, Tone::Organ, 40, 80}, Timing{4000, Tone::Harpsichord, 4, 120},
                            Timing{11025, Tone::Organ, 110, 220}, Timing{7919, Tone::Harpsichord, 7, 237}}) {
        for (int piece = 0; piece < 20; ++piece) {
            SCOPED_TRACE(testing::Message() << t.rate << " Hz, piece " << piece);
            std::string text;
            for (int i = 0; i < 12; ++i) {
                text += std::to_string(std::rand() % 400) + " " + (std::rand() % 2 ? "-" : "") + "60 " +
                        std::to_string(std::rand() % 60) + "\n";
            }
            const NoteList list = readNoteText(text).list;
            const std::uint64_t samples = list.endTime * static_cast<std::uint64_t>(t.rate) / 1000 + t.release;
            std::vector<std::vector<double>> sums(2, std::vector<double>(samples));
            for (const NoteEvent& note : list.notes) {
                const std::uint64_t offset = std::uint64_t{note.onset} * static_cast<std::uint64_t>(t.rate) / 1000;
                const std::uint64_t n = std::uint64_t{note.duration} * static_cast<std::uint64_t>(t.rate) / 1000;
                if (n == 0) continue;
                const auto held = [&](std::uint64_t k) {
                    return std::min(1.0, static_cast<double>(k + 1) / static_cast<double>(t.attack));
                };
                for (std::uint64_t k = 0; k < n + t.release; ++k) {
                    const double gain = k < n ? held(k) : held(n - 1) * static_cast<double>(n + t.release - k) /
                                                              static_cast<double>(t.release);
                    sums[static_cast<std::size_t>(note.channel)][offset + k] += gain;
                }
            }
            double largest = 0.0;
            for (const auto& channel : sums) largest = std::max(largest, *std::max_element(channel.begin(), channel.end()));
            EXPECT_NEAR(loudestMoment(list, 0.0f, t.rate, t.tone).amplitudes, largest, 1e-12);
        }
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
