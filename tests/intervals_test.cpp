// The intervals of a piece: spans, nearest just intervals, coinciding partials and the verdict,
// each against figures worked out here from the formulas.
#include <cmath>
#include <string>
#include <vector>

#include "analysis/intervals.h"
#include "synth/partials.h"
#include "test_support.h"
#include "tuning/pitch.h"

namespace {

// The size of a frequency ratio, 1200 cents to the octave: 3/2 gives about 701.96. A ratio below 1
// gives a negative size.
double cents(double ratio) { return 1200.0 * std::log2(ratio); }
// Equal temperament from note 69 at 440 Hz. Dividing by 12.0 rather than 12 keeps the fraction of
// an octave, so note 60 gives about 261.63 Hz.
double equalHz(int note) { return 440.0 * std::pow(2.0, (note - 69) / 12.0); }

// Tones for a list that has already been read, with the temperament chosen by row: the tests take
// 0 as equal and 1 as just. The list's end time in milliseconds becomes a sample count, multiplied
// first so that the division loses less than one sample.
std::vector<PlacedTone> placed(const NoteList& list, int row, Tone tone, int rate) {
    PitchRules rules;
    selectTuning(row, 0, rules.temperament);
    const std::uint64_t samples = list.endTime * static_cast<std::uint64_t>(rate) / 1000;
    return placeTones(list, rules, samples, {rate, tone});
}

// A tone of its own at a frequency, as placeTones would place one.
PlacedTone toneAt(double frequency, Tone tone, int rate = 44100) {
    // Members not set below stay zero.
    PlacedTone t{};
    t.cents = 6900.0 + cents(frequency / 440.0);
    t.frequency = frequency;
    t.tone = tone;
    t.sampleRate = rate;
    // The partials have to be built from the same tone, frequency and rate as the members above,
    // since a lower rate leaves fewer of them below half of it.
    t.partials = partialsBelowHalfRate(tone, frequency, rate);
    return t;
}

// Three stretches of two seconds: the whole triad, the third alone, then the fifth alone. The
// seven notes are numbered 0 to 6 in this order, and the expected spans use those numbers.
const std::string BeatsText = "0 60 2000\n0 64 2000\n0 67 2000\n2000 60 2000\n2000 64 2000\n4000 60 2000\n4000 67 2000\n";

// The organ's levels as the table gives them, each a part of their sum.
constexpr double OrganSum = 1.0 + 0.6 + 0.4 + 0.25 + 0.2 + 0.12 + 0.08 + 0.05;

TEST(IntervalReading, BeatsInEqualTemperamentOnTheOrgan) {
    const NoteReading reading = readNoteText(BeatsText);
    const std::vector<SpanReading> spans = readIntervals(reading.list, placed(reading.list, 0, Tone::Organ, 44100));
    // The loop below indexes the expected spans by s, so a wrong count has to end the test here.
    ASSERT_EQ(spans.size(), 3u);
    const double C4 = equalHz(60), E4 = equalHz(64), G4 = equalHz(67);
    struct Pair {
        double cents, deviation, hz;
        std::uint64_t a, b;
        std::uint32_t p, q;
        double strength;
    };
    // Partial p of the lower note meets partial q of the upper, and the beat is the difference of
    // their frequencies: 5 × 261.63 against 4 × 329.63 Hz gives 10.38 Hz. The strength is the
    // weaker level of the two, here 0.2 of the fifth partial rather than 0.25 of the fourth, as a
    // part of the sum.
    const Pair third{400.0, 400.0 - cents(5.0 / 4), std::fabs(5 * C4 - 4 * E4), 5, 4, 5, 4, 0.2 / OrganSum};
    const Pair fifth{700.0, 700.0 - cents(3.0 / 2), std::fabs(3 * C4 - 2 * G4), 3, 2, 3, 2, 0.4 / OrganSum};
    const Pair minorThird{300.0, 300.0 - cents(6.0 / 5), std::fabs(6 * E4 - 5 * G4), 6, 5, 6, 5, 0.12 / OrganSum};
    struct Span {
        std::uint64_t start, end;
        std::vector<std::size_t> notes;
        std::vector<Pair> pairs;
    };
    // Pairs run first with second, first with third, second with third, hence third, fifth, minor
    // third for the triad.
    const Span expected[] = {
        {0, 2000, {0, 1, 2}, {third, fifth, minorThird}},
        {2000, 4000, {3, 4}, {third}},
        {4000, 6000, {5, 6}, {fifth}},
    };
    for (std::size_t s = 0; s < spans.size(); ++s) {
        SCOPED_TRACE("span " + std::to_string(s));
        EXPECT_EQ(spans[s].startMs, expected[s].start);
        EXPECT_EQ(spans[s].endMs, expected[s].end);
        EXPECT_EQ(spans[s].notes, expected[s].notes);
        ASSERT_EQ(spans[s].pairs.size(), expected[s].pairs.size());
        for (std::size_t i = 0; i < spans[s].pairs.size(); ++i) {
            const PairReading& got = spans[s].pairs[i];
            const Pair& want = expected[s].pairs[i];
            EXPECT_NEAR(got.cents, want.cents, 1e-9);
            EXPECT_EQ(got.just.simple.a, want.a);
            EXPECT_EQ(got.just.simple.b, want.b);
            EXPECT_NEAR(got.deviation, want.deviation, 1e-9);
            EXPECT_EQ(got.beat.kind, BeatKind::Beats);
            EXPECT_NEAR(got.beat.hz, want.hz, 1e-6);
            EXPECT_EQ(got.beat.p, want.p);
            EXPECT_EQ(got.beat.q, want.q);
            EXPECT_NEAR(got.beat.strength, want.strength, 1e-15);
        }
    }
    // The figures as a musician reads them.
    EXPECT_NEAR(third.deviation, 13.69, 0.005);
    EXPECT_NEAR(third.hz, 10.38, 0.005);
    EXPECT_NEAR(fifth.deviation, -1.96, 0.005);
    EXPECT_NEAR(fifth.hz, 0.89, 0.005);
}

TEST(IntervalReading, JustThirdOnTheOrganIsStill) {
    const NoteReading reading = readNoteText(BeatsText);
    const std::vector<SpanReading> spans = readIntervals(reading.list, placed(reading.list, 1, Tone::Organ, 44100));
    ASSERT_EQ(spans.size(), 3u);
    // Span 1 holds only C4 and E4, so its first pair is the third.
    const PairReading& third = spans[1].pairs.at(0);
    EXPECT_NEAR(third.cents, cents(5.0 / 4), 0.005);  // the table holds its cents to three decimals
    EXPECT_NEAR(third.deviation, 0.0, 0.005);
    // Rounded cents can leave a trace of a beat: an error of 0.001 cent near 1320 Hz, where these
    // partials meet, is under 0.001 Hz. The kind is therefore Still below a threshold, not only at
    // zero.
    EXPECT_EQ(third.beat.kind, BeatKind::Still);
    EXPECT_LT(third.beat.hz, StillBelowHz);
    EXPECT_EQ(third.beat.p, 5u);
    EXPECT_EQ(third.beat.q, 4u);
}

// The kind follows the interval with its octaves taken off, while the ratio includes them: 3100
// cents is 700 above two octaves, so 3/2 × 4 gives 6/1 and the kind stays Fifth. 1190 and 1200
// cents both give 2/1, but the first as an interval within the octave and the second as a unison
// one octave up.
TEST(IntervalReading, NearestJustIntervalAndItsCompounds) {
    struct Case {
        double cents;
        std::uint64_t a, b;            // the compound in lowest terms
        std::uint32_t octaves;
        IntervalKind kind;
    };
    const Case cases[] = {
        {0.0, 1, 1, 0, IntervalKind::Other},
        {40.0, 1, 1, 0, IntervalKind::Other},            // nearer the unison than 16/15
        {100.0, 16, 15, 0, IntervalKind::Other},
        {300.0, 6, 5, 0, IntervalKind::MinorThird},
        {400.0, 5, 4, 0, IntervalKind::MajorThird},
        {600.0, 45, 32, 0, IntervalKind::Other},
        {700.0, 3, 2, 0, IntervalKind::Fifth},
        {800.0, 8, 5, 0, IntervalKind::Sixth},
        {900.0, 5, 3, 0, IntervalKind::Sixth},
        {1190.0, 2, 1, 0, IntervalKind::Other},
        {1200.0, 2, 1, 1, IntervalKind::Other},          // the unison an octave up
        {1600.0, 5, 2, 1, IntervalKind::MajorThird},     // a tenth
        {1800.0, 45, 16, 1, IntervalKind::Other},        // 45/32 an octave up, in lowest terms
        {3100.0, 6, 1, 2, IntervalKind::Fifth},          // 3/2 two octaves up
        {2400.0, 4, 1, 2, IntervalKind::Other},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.cents);
        const NearestJust just = nearestJustInterval(c.cents);
        const std::optional<JustRatio> ratio = compoundRatio(just);
        ASSERT_TRUE(ratio.has_value());
        EXPECT_EQ(ratio->a, c.a);
        EXPECT_EQ(ratio->b, c.b);
        EXPECT_EQ(just.octaves, c.octaves);
        EXPECT_EQ(just.kind, c.kind);
        EXPECT_NEAR(just.cents, cents(static_cast<double>(c.a) / static_cast<double>(c.b)), 1e-9);
    }
    // 5/4 raised by 70 octaves is 5 × 2^68, too large for a 64-bit numerator, so there is no ratio
    // rather than a wrapped one.
    EXPECT_FALSE(compoundRatio(nearestJustInterval(70 * 1200.0 + 386.0)).has_value()) << "past 64 bits";
}

// A pair of partials counts when they lie within 50 cents of each other, which is why sines 40
// cents apart beat and sines 60 apart do not. Without such a pair p and q are 0. The organ's minor
// second finds none: its eight partials offer no ratio between 1/1 and 8/7, and 100 cents is too
// far from both.
TEST(IntervalReading, LowestPartialsWithinAQuarterToneBeat) {
    const double C4 = equalHz(60);
    struct Case {
        const char* what;
        double lower, upper;
        Tone tone;
        int rate;
        BeatKind kind;
        std::uint32_t p, q;
    };
    const Case cases[] = {
        {"sines a third apart", C4, equalHz(64), Tone::Sine, 44100, BeatKind::SinesApart, 0, 0},
        {"sines 40 cents apart", C4, C4 * std::pow(2.0, 40 / 1200.0), Tone::Sine, 44100, BeatKind::Beats, 1, 1},
        {"sines 60 cents apart", C4, C4 * std::pow(2.0, 60 / 1200.0), Tone::Sine, 44100, BeatKind::SinesApart, 0, 0},
        // 6/5 lies 15.6 cents from the tempered minor third, 13/11 only 10.8: the lower pair counts.
        {"lowest, not nearest", C4, equalHz(63), Tone::Harpsichord, 44100, BeatKind::Beats, 6, 5},
        // At 4000 Hz an organ C5 and E5 keep three partials each: 5/4 cannot sound.
        {"partials left out at the rate", equalHz(72), equalHz(76), Tone::Organ, 4000, BeatKind::PartialsApart, 0, 0},
        {"a tenth on the organ", C4, equalHz(76), Tone::Organ, 44100, BeatKind::Beats, 5, 2},
        {"a minor second on the organ", C4, equalHz(61), Tone::Organ, 44100, BeatKind::PartialsApart, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The two zeros are the seconds each note has already sounded, so both are taken at their
        // start.
        const Beat beat = coincidentPartials(toneAt(c.lower, c.tone, c.rate), toneAt(c.upper, c.tone, c.rate), 0.0, 0.0);
        EXPECT_EQ(beat.kind, c.kind);
        EXPECT_EQ(beat.p, c.p);
        EXPECT_EQ(beat.q, c.q);
        if (c.kind == BeatKind::Beats) {
            EXPECT_NEAR(beat.hz, std::fabs(c.p * c.lower - c.q * c.upper), 1e-9);
        }
    }
}

// A harpsichord's partial h of a note of f Hz starts at |sin(h π / 7)| / h of the sizes' sum and
// dies away as exp(-t / τ), τ = 1.2 s × √(261.63 Hz / (h f)).
TEST(IntervalReading, StrengthOfADyingPairAtTheSpansStart) {
    const double pi = 3.141592653589793;
    double levels = 0.0;
    // The sum runs over all 16 partials, though the 7th and 14th add practically nothing because
    // the sine vanishes there.
    for (int h = 1; h <= 16; ++h) levels += std::fabs(std::sin(h * pi / 7.0)) / h;
    const double C4 = equalHz(60);
    const double G4 = equalHz(67);
    // A partial's decay depends on its own frequency h f, so higher ones die sooner: the third
    // partial of C4 has τ = 1.2 / √3, about 0.69 s.
    const auto amplitude = [&](int h, double f, double t) {
        const double tau = 1.2 * std::sqrt(C4 / (h * f));
        return std::fabs(std::sin(h * pi / 7.0)) / h / levels * std::exp(-t / tau);
    };
    const Beat fresh = coincidentPartials(toneAt(C4, Tone::Harpsichord), toneAt(G4, Tone::Harpsichord), 0.0, 0.0);
    EXPECT_NEAR(fresh.strength, std::min(amplitude(3, C4, 0.0), amplitude(2, G4, 0.0)), 1e-15);
    // The lower note has sounded two seconds, the upper one half a second: the lower's third
    // partial has died away far below the upper's second.
    const Beat later = coincidentPartials(toneAt(C4, Tone::Harpsichord), toneAt(G4, Tone::Harpsichord), 2.0, 0.5);
    EXPECT_NEAR(later.strength, std::min(amplitude(3, C4, 2.0), amplitude(2, G4, 0.5)), 1e-15);
    // Names the weaker side outright: about 0.018 for the lower note against 0.19 for the upper,
    // before dividing by the sum.
    EXPECT_NEAR(later.strength, amplitude(3, C4, 2.0), 1e-15);
}

TEST(IntervalReading, SpansOfTheSameNotes) {
    // A 0-1000 and B 500-1500 meet; C starts as A ends; D has no length; E is an organ note with
    // no partial below half the rate at 4000; F doubles B on the right channel.
    const NoteReading reading =
        readNoteText("0 60 1000\n500 67 1000\n1000 64 1000\n700 62 0\n600 120 300\n1200 -67 100\n");
    const std::vector<SpanReading> spans = readIntervals(reading.list, placed(reading.list, 0, Tone::Organ, 4000));
    struct Span {
        std::uint64_t start, end;
        std::vector<std::size_t> notes;  // lowest first
    };
    // A span needs at least two sounding notes, so 0-500 and 1500-2000 give none. The notes
    // without length or partials neither appear nor cut a span at 600, 700 or 900 ms. Note 2 comes
    // before note 1 because E4 is lower than G4.
    const Span expected[] = {{500, 1000, {0, 1}}, {1000, 1200, {2, 1}}, {1200, 1300, {2, 1, 5}}, {1300, 1500, {2, 1}}};
    ASSERT_EQ(spans.size(), std::size(expected));
    for (std::size_t s = 0; s < spans.size(); ++s) {
        SCOPED_TRACE("span " + std::to_string(s));
        EXPECT_EQ(spans[s].startMs, expected[s].start);
        EXPECT_EQ(spans[s].endMs, expected[s].end);
        EXPECT_EQ(spans[s].notes, expected[s].notes);
        // Every two notes of a span make one pair: three notes give 3, two give 1.
        EXPECT_EQ(spans[s].pairs.size(), spans[s].notes.size() * (spans[s].notes.size() - 1) / 2);
    }
    const PairReading& unison = spans[2].pairs.at(2);  // G4 with G4
    // A pair's lower and upper are positions in the span's notes, not numbers in the list:
    // positions 1 and 2 here stand for notes 1 and 5.
    EXPECT_EQ(unison.lower, 1u);
    EXPECT_EQ(unison.upper, 2u);
    EXPECT_EQ(unison.cents, 0.0);
    EXPECT_EQ(unison.beat.kind, BeatKind::Still);
    EXPECT_EQ(unison.beat.p, 1u);
}

TEST(IntervalReading, NoteNames) {
    struct Case {
        float value;
        double cents;
        const char* name;
    };
    // The names agree with the cents rounded to the nearest hundred: 6449 gives 64, E4, and 6451
    // gives 65, F4. The value 60.9 keeps the name C4, where rounding it would give a C sharp.
    const Case cases[] = {
        {60.0f, 5986.3, "C4"},  {60.9f, 6000.0, "C4"},   {69.0f, 6900.0, "A4"},   {70.0f, 7000.0, "Bb4"},
        {66.0f, 6600.0, "F#4"}, {0.0f, 0.0, "C-1"},      {127.0f, 12700.0, "G9"}, {6449.0f, 6449.0, "E4"},
        {6451.0f, 6451.0, "F4"}, {12800.0f, 12800.0, "G#9"},
    };
    for (const Case& c : cases) EXPECT_EQ(noteName(c.value, c.cents), c.name) << c.value;
}

// Builds a span straight from interval sizes and beats. The just interval and the deviation are
// derived from each size as a reading would have them, but the notes stay empty and every pair
// carries the positions 0 and 1.
SpanReading spanOf(std::uint64_t start, std::uint64_t end, std::vector<std::pair<double, Beat>> pairs) {
    SpanReading span{start, end, {}, {}};
    for (const auto& [size, beat] : pairs) {
        const NearestJust just = nearestJustInterval(size);
        span.pairs.push_back({0, 1, size, just, size - just.cents, beat});
    }
    return span;
}

TEST(Verdict, EveryPairWeightedByItsSpansLength) {
    const Beat at10{BeatKind::Beats, 10.0, 5, 4, 0.1};
    const Beat at2{BeatKind::Beats, 2.0, 5, 4, 0.1};
    const Beat apart{BeatKind::PartialsApart, 0.0, 0, 0, 0.0};
    const double third = cents(5.0 / 4);
    const std::vector<SpanReading> spans = {
        spanOf(0, 1000, {{third + 10.0, at10}, {700.0, apart}}),
        spanOf(1000, 4000, {{third - 2.0, at2}, {200.0, at10}}),  // a second has no verdict
        spanOf(4000, 5000, {{third + 1200.0 + 3.0, apart}}),       // a tenth is a third
    };
    const std::vector<KindVerdict> verdict = verdictOf(spans);
    // Only kinds that occur get an entry, major thirds before fifths.
    ASSERT_EQ(verdict.size(), 2u);
    EXPECT_EQ(verdict[0].kind, IntervalKind::MajorThird);
    // Signs may cancel here but not in the distance below: the mean is 7000 / 5000 = 1.4 cents,
    // the mean distance 19000 / 5000 = 3.8.
    EXPECT_NEAR(verdict[0].meanDeviation, (10.0 * 1000 - 2.0 * 3000 + 3.0 * 1000) / 5000, 1e-9);
    EXPECT_NEAR(verdict[0].meanDistance, (10.0 * 1000 + 2.0 * 3000 + 3.0 * 1000) / 5000, 1e-9);
    ASSERT_TRUE(verdict[0].meanBeatHz.has_value());
    // The tenth has no beat, so its 1000 ms leave the divisor as well: 16000 / 4000 = 4 Hz.
    EXPECT_NEAR(*verdict[0].meanBeatHz, (10.0 * 1000 + 2.0 * 3000) / 4000, 1e-12);
    EXPECT_EQ(verdict[1].kind, IntervalKind::Fifth);
    EXPECT_NEAR(verdict[1].meanDeviation, 700.0 - cents(1.5), 1e-9);
    EXPECT_FALSE(verdict[1].meanBeatHz.has_value()) << "no pair of its partials meets";
}

}  // namespace
