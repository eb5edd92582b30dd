// The temperament table, selectTuning, and the conversions to cents and Hz.
#include <cmath>
#include <limits>
#include <vector>

#include "test_support.h"
#include "tuning/pitch.h"

namespace {

// The pitch rules a test builds up, as the settings of a run would.
class ActivePitch : public ::testing::Test {
protected:
    PitchRules rules;

    int select(int row, int reference) { return selectTuning(row, reference, rules.temperament); }
    const std::array<float, 12>& offsets() const { return rules.temperament.offsets; }
    double tuneNote(int note) const { return tune(note, rules.temperament, rules.highSharp); }
    double hz(double cents) const { return f(cents, rules.pitchStandard); }
};

class Temperaments : public ActivePitch {};

struct TableCase {
    int row;
    int reference;
    std::array<double, 12> tuning;
    double tolerance;  // half the last digit given
};

TEST_F(Temperaments, WorkedTables) {
    const TableCase cases[] = {
        {1, 0, {15.641, 27.372, 19.551, 31.282, 1.955, 13.686, 5.865, 17.596, 29.327, 0, 11.731, 3.91}, 5e-4},
        {1, 2, {-5.865, -13.686, -1.955, 9.776, 1.955, 13.686, -15.641, -3.91, -11.731, 0, 11.731, -17.596}, 5e-4},
        {8, 0, {11.73, 1.955, 3.91, 5.865, 1.955, 9.775, 0, 7.82, 3.91, 0, 7.82, 3.91}, 5e-4},
        {11, 9, {10.26471, 0.48971, 3.42157, 4.39971, -3.42157, 8.30971, -1.46529, 6.84314, 2.44471, 0, 6.35471, -1.46657},
         5e-6},
    };
    for (const TableCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "row " << c.row << " reference " << c.reference);
        EXPECT_EQ(select(c.row, c.reference), c.row);
        EXPECT_EQ(rules.temperament.row, c.row);
        EXPECT_EQ(rules.temperament.key, c.reference);
        for (std::size_t i = 0; i < 12; ++i) EXPECT_NEAR(offsets()[i], c.tuning[i], c.tolerance) << "pitch class " << i;
    }
}

TEST_F(Temperaments, KeyTakesDegreeZeroInSinglePrecision) {
    // Row 1 in D: D takes degree 0, A degree 7, and B flat degree 8.
    select(1, 2);
    EXPECT_EQ(offsets()[2], 0.0f - 1.955f);
    EXPECT_EQ(offsets()[10], 13.686f - 1.955f);
    EXPECT_EQ(offsets()[0], -3.91f - 1.955f);
}

TEST_F(Temperaments, KeysOutsideTheOctaveFoldIntoIt) {
    for (int row : {1, 5, 11}) {
        for (int reference = 0; reference < 12; ++reference) {
            select(row, reference);
            const auto inOctave = offsets();
            for (int folded : {reference + 12, reference - 12, reference - 24}) {
                select(row, folded);
                EXPECT_EQ(offsets(), inOctave) << row << " " << reference << " as " << folded;
            }
        }
    }
    for (int extreme : {std::numeric_limits<int>::min(), std::numeric_limits<int>::max()}) {
        select(2, extreme);
        EXPECT_EQ(offsets()[9], 0.0f);
    }
}

TEST_F(Temperaments, TableHoldsItsListedValuesInSinglePrecision) {
    struct Row {
        const char* name;
        std::array<float, 12> offsets;
    };
    // clang-format off
    const Row listed[] = {
        {"Equal-Temperament",       {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
        {"Just-Intonation",         {0, 11.731f, 3.91f, 15.641f, -13.686f, -1.955f, -9.776f, 1.955f, 13.686f, -15.641f, -3.91f, -11.731f}},
        {"Pythagorean-Tuning",      {0, 13.686f, 3.91f, 17.595f, 7.82f, -1.955f, 11.731f, 1.955f, 15.641f, 5.865f, -3.91f, 9.776f}},
        {"Boulliau(1373)",          {0, -9.775f, -10.82041f, -5.865f, -6.91041f, -1.955f, -3.00041f, 1.955f, -7.82f, -8.86541f, -3.91f, -4.95541f}},
        {"Grammateus(1518)",        {0, 1.955f, 3.91f, -5.865f, -3.91f, -1.955f, 0, 1.955f, -7.82f, -5.865f, -3.91f, -1.955f}},
        {"PietroAaron(1523)",       {0, 17.108f, -6.843f, 10.265f, -13.686f, 3.422f, 20.529f, -3.422f, 13.686f, -10.265f, 6.843f, -17.108f}},
        // Degree 7 is -3.266 although degree 5 is 3.226.
        {"ChristiaanHuygens(1661)", {0, 16.129f, -6.452f, 9.677f, -12.903f, 3.226f, 19.355f, -3.266f, 12.903f, -9.677f, 6.452f, -16.129f}},
        {"GottfriedKeller(1707)",   {0, 13.60798f, -5.44319f, 8.16479f, -10.88638f, 2.7216f, 16.32957f, -2.7216f, 10.88638f, -8.16479f, 5.44319f, -13.60798f}},
        {"WerckmeisterIII(1691)",   {0, -9.775f, -7.82f, -5.865f, -9.775f, -1.955f, -11.73f, -3.91f, -7.82f, -11.73f, -3.91f, -7.82f}},
        {"Vallotti(1781)",          {0, 5.865f, -3.91f, 5.865f, 0, 1.955f, 3.91f, -1.955f, 7.82f, -1.955f, 3.91f, 1.955f}},
        {"Vallotti-Young(1799)",    {0, 1.955f, -3.91f, 5.865f, -3.91f, 1.955f, 0, -1.955f, 3.91f, -5.865f, 3.91f, -1.955f}},
        // Degrees 2 and 9 are close, not equal.
        {"KirnbergerIII(1808)",     {0, 6.35471f, -1.46657f, 10.26471f, 0.48971f, 3.42157f, 4.39971f, -3.42157f, 8.30971f, -1.46529f, 6.84314f, 2.44471f}},
    };
    // clang-format on
    for (std::size_t row = 0; row < 12; ++row) {
        SCOPED_TRACE(listed[row].name);
        EXPECT_STREQ(Tunings[row].name, listed[row].name);
        for (std::size_t degree = 0; degree < 12; ++degree) {
            EXPECT_EQ(Tunings[row].offsets[degree], listed[row].offsets[degree]) << "degree " << degree;
        }
    }
}

TEST_F(Temperaments, AIsZeroAndRowZeroIsFlatForEveryRowAndKey) {
    for (int row = 0; row < 12; ++row) {
        for (int reference = 0; reference < 12; ++reference) {
            select(row, reference);
            EXPECT_EQ(offsets()[9], 0.0f) << row << "/" << reference;
            EXPECT_FALSE(std::signbit(offsets()[9]));
            if (row == 0) {
                for (float offset : offsets()) EXPECT_EQ(offset, 0.0f);
            }
        }
    }
}

TEST_F(Temperaments, RowOutsideTheTableChangesNothing) {
    select(8, 3);
    const auto before = offsets();
    EXPECT_EQ(select(12, 5), -1);
    EXPECT_EQ(select(-1, 5), -1);
    EXPECT_EQ(offsets(), before);
    EXPECT_EQ(rules.temperament.row, 8);
    EXPECT_EQ(rules.temperament.key, 3);
    EXPECT_EQ(select(1, 0), 1);
    EXPECT_NEAR(offsets()[0], 15.641, 5e-4);
    select(1, 0);
    EXPECT_NEAR(offsets()[0], 15.641, 5e-4);
}

struct PitchCase {
    int row;
    int reference;
    float pitchStandard;
    float highSharp;
    int note;
    double cents;
    double hz;
};

class Pitch : public ActivePitch {};

TEST_F(Pitch, WorkedExamples) {
    const PitchCase cases[] = {
        {0, 0, 440, 0, 0, 0, 8.1758},          {0, 0, 440, 0, 21, 2100, 27.5},
        {0, 0, 440, 0, 57, 5700, 220},         {0, 0, 440, 0, 60, 6000, 261.6256},
        {0, 0, 440, 0, 69, 6900, 440},         {0, 0, 440, 0, 81, 8100, 880},
        {0, 0, 440, 0, 127, 12700, 12543.854}, {1, 0, 440, 0, 0, 15.641, 8.25},
        {1, 0, 440, 0, 60, 6015.641, 264},      {1, 0, 440, 0, 62, 6219.551, 297},
        {1, 0, 440, 0, 64, 6401.955, 330},      {1, 0, 440, 0, 65, 6513.686, 351.9999},
        {1, 0, 440, 0, 67, 6717.596, 395.9999}, {1, 0, 440, 0, 69, 6900, 440},
        {1, 0, 440, 0, 71, 7103.910, 495},      {1, 0, 440, 0, 72, 7215.641, 527.9999},
        {1, 2, 440, 0, 58, 5811.731, 234.6666}, {1, 2, 440, 0, 62, 6198.045, 293.3333},
        {1, 2, 440, 0, 66, 6584.359, 366.6667}, {1, 2, 440, 0, 69, 6900, 440},
        {1, 2, 440, 0, 70, 7011.731, 469.3333}, {1, 2, 440, 0, 74, 7398.045, 586.6667},
        {0, 0, 440, 5, 0, -28.75, 0},          {0, 0, 440, 5, 45, 4490, 109.3664},
        {0, 0, 440, 5, 57, 5695, 219.3655},    {0, 0, 440, 5, 60, 5996.25, 261.0595},
        {0, 0, 440, 5, 69, 6900, 440},         {0, 0, 440, 5, 81, 8105, 882.5452},
        {0, 0, 440, 5, 93, 9310, 1770.1956},   {0, 0, 415, 0, 57, 5700, 207.5},
        {0, 0, 415, 0, 60, 6000, 246.7605},    {0, 0, 415, 0, 69, 6900, 415},
        {8, 0, 415, 2, 60, 6010.230, 248.2229}, {8, 0, 415, 2, 64, 6401.122, 311.1002},
        {8, 0, 415, 2, 67, 6707.487, 371.3253}, {8, 0, 415, 2, 69, 6900, 415},
    };
    for (const PitchCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "row " << c.row << " R " << c.reference << " A4 " << c.pitchStandard
                                        << " HS " << c.highSharp << " note " << c.note);
        rules = PitchRules{};
        select(c.row, c.reference);
        rules.pitchStandard = c.pitchStandard;
        rules.highSharp = c.highSharp;
        const double cents = tuneNote(c.note);
        EXPECT_NEAR(cents, c.cents, 5e-4);
        EXPECT_NEAR(hz(cents), c.hz, c.hz > 10000 ? 5e-4 : 5e-5);
    }
}

TEST_F(Pitch, ExactValuesAndEdges) {
    EXPECT_EQ(tuneNote(-1), 0.0);
    EXPECT_EQ(tuneNote(128), 0.0);
    EXPECT_EQ(hz(-0.001), 0.0);
    EXPECT_EQ(hz(0.0), 8.175798915643492);
    EXPECT_EQ(hz(-0.0), 8.175798915643492);
    EXPECT_EQ(hz(6900.0), 439.99999999998846);
    EXPECT_TRUE(std::isnan(hz(NAN)));
    EXPECT_NEAR(hz(6950.0), 452.893, 5e-4);
    rules.pitchStandard = static_cast<float>(442.1);
    EXPECT_NEAR(hz(6900.0), 442.100006, 5e-7);
    rules = PitchRules{};
    rules.highSharp = static_cast<float>(0.1);
    EXPECT_EQ(tuneNote(81), 8100.0 + static_cast<double>(0.1f));
    EXPECT_NEAR(tuneNote(81), 8100.10000000149, 1e-9);
    for (int row = 0; row < 12; ++row) {
        select(row, row % 12);
        rules.highSharp = -7.25f;
        EXPECT_EQ(tuneNote(69), 6900.0) << row;
    }
}

// Pure intervals and commas from their ratios, as the historical constructions define them.
const double PureFifth = 1200.0 * std::log2(3.0 / 2.0);  // 701.955
const double PureThird = 1200.0 * std::log2(5.0 / 4.0);  // 386.314
const double PythagoreanComma = 12 * PureFifth - 7 * 1200.0;
const double SyntonicComma = 4 * PureFifth - 2 * 1200.0 - PureThird;

class Intervals : public ActivePitch {
protected:
    double intervalInKey(int from, int semitones) const { return tuneNote(from + semitones) - tuneNote(from); }
};

TEST_F(Intervals, JustScalesOnTheirKeyAtTheirRatios) {
    struct Case {
        int reference;
        double tonicHz;  // the key's note in octave 4, a just interval from A = 440
        std::array<int, 8> notes;
    };
    const double ratios[] = {1.0, 9.0 / 8, 5.0 / 4, 4.0 / 3, 3.0 / 2, 5.0 / 3, 15.0 / 8, 2.0};
    const Case cases[] = {
        {0, 440.0 * 3 / 5, {60, 62, 64, 65, 67, 69, 71, 72}},  // 264, 297, 330, 352, 396, 440, 495, 528
        {2, 440.0 * 2 / 3, {62, 64, 66, 67, 69, 71, 73, 74}},
    };
    for (const Case& c : cases) {
        select(1, c.reference);
        for (std::size_t degree = 0; degree < 8; ++degree) {
            EXPECT_NEAR(hz(tuneNote(c.notes[degree])), c.tonicHz * ratios[degree], 2e-4)
                << "key " << c.reference << " note " << c.notes[degree];
        }
    }
}

struct FifthsCase {
    int row;
    std::array<double, 12> fifths;  // from C, C#, ... B to the note seven semitones above
};

// Every temperament as its circle of fifths in key C; each major third is then four of its
// fifths less two octaves.
TEST_F(Intervals, FifthsAndThirdsOfEveryRowInKeyC) {
    const double P5 = PureFifth;
    const double PC = PythagoreanComma;
    const double SC = SyntonicComma;
    const double Schisma = PC - SC;
    const double Meantone = P5 - SC / 4;         // quarter-comma: four fifths make a pure third
    const double Tone31 = 18 * 1200.0 / 31;      // the fifth of 31 equal steps
    const double Keller = 700.0 - 2.7216;        // eleven equal fifths as the row lists them
    const double HuygensSlip = 3.266 - 3.226;    // the row's G, 0.04 below its mirror of F
    const auto wolf = [](double fifth) { return 7 * 1200.0 - 11 * fifth; };
    const FifthsCase cases[] = {
        //         C                C#             D              D#             E              F
        //         F#               G              G#             A              A#             B
        {0, {700, 700, 700, 700, 700, 700, 700, 700, 700, 700, 700, 700}},
        {1, {P5, P5, P5 - SC, P5 - SC, P5, P5, P5 - PC + 2 * SC, P5, P5, P5, P5, P5}},
        {2, {P5, P5, P5, wolf(P5), P5, P5, P5, P5, P5, P5, P5, P5}},
        {3, {P5, P5, P5, P5, P5, P5, P5 - 8.730, P5 - PC + 8.730, P5, P5, P5, P5}},
        {4, {P5, P5 - PC / 2, P5 - PC / 2, P5, P5, P5, P5, P5, P5, P5, P5, P5}},
        {5, {Meantone, Meantone, Meantone, Meantone, Meantone, Meantone, Meantone, Meantone, Meantone, Meantone,
             Meantone, wolf(Meantone)}},
        {6, {Tone31 - HuygensSlip, Tone31, Tone31, Tone31, Tone31, Tone31, Tone31, Tone31 + HuygensSlip, Tone31,
             Tone31, Tone31, wolf(Tone31)}},
        {7, {Keller, Keller, Keller, Keller, Keller, Keller, Keller, Keller, Keller, Keller, Keller, wolf(Keller)}},
        {8, {P5 - PC / 4, P5, P5 - PC / 4, P5, P5, P5, P5, P5 - PC / 4, P5, P5, P5, P5 - PC / 4}},
        {9, {P5 - PC / 6, P5, P5, P5 - PC / 6, P5, P5 - PC / 6, P5, P5 - PC / 6, P5 - PC / 6, P5, P5 - PC / 6, P5}},
        {10, {P5 - PC / 6, P5, P5 - PC / 6, P5 - PC / 6, P5, P5 - PC / 6, P5, P5 - PC / 6, P5, P5, P5 - PC / 6, P5}},
        {11, {Meantone, P5, P5 - Schisma, Meantone, P5, Meantone, P5, P5, P5, P5, Meantone, P5}},
    };
    for (const FifthsCase& c : cases) {
        SCOPED_TRACE(Tunings[static_cast<std::size_t>(c.row)].name);
        select(c.row, 0);
        for (int p = 0; p < 12; ++p) {
            EXPECT_NEAR(intervalInKey(60 + p, 7), c.fifths[static_cast<std::size_t>(p)], 0.002) << "fifth on " << p;
            double fourFifths = 0;
            for (int step = 0; step < 4; ++step) fourFifths += c.fifths[static_cast<std::size_t>((p + 7 * step) % 12)];
            EXPECT_NEAR(intervalInKey(60 + p, 4), fourFifths - 2400.0, 0.002) << "third on " << p;
        }
    }
}

TEST_F(Intervals, PureThirdsWhereTheConstructionPutsThem) {
    struct Case {
        int row;
        std::vector<int> pureThirdsOn;
    };
    const Case cases[] = {
        {1, {0, 5, 7}},                  // C-E, F-A, G-B
        {5, {0, 1, 3, 5, 6, 7, 8, 10}},  // eight pure thirds; the four across the wolf are wide
        {11, {3}},                        // E flat-G, which key A moves onto C-E
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(Tunings[static_cast<std::size_t>(c.row)].name);
        select(c.row, 0);
        for (int p : c.pureThirdsOn) EXPECT_NEAR(intervalInKey(60 + p, 4), PureThird, 0.002) << "third on " << p;
    }
}

TEST_F(Intervals, EveryKeyTransposesTheTemperament) {
    for (int row = 0; row < 12; ++row) {
        std::array<double, 12 * 12> inC{};
        select(row, 0);
        for (int p = 0; p < 12; ++p) {
            for (int k = 0; k < 12; ++k) inC[static_cast<std::size_t>(p * 12 + k)] = intervalInKey(48 + p, k);
        }
        for (int R = 1; R < 12; ++R) {
            select(row, R);
            for (int p = 0; p < 12; ++p) {
                for (int k = 0; k < 12; ++k) {
                    ASSERT_NEAR(intervalInKey(48 + (p + R) % 12, k), inC[static_cast<std::size_t>(p * 12 + k)], 1e-4)
                        << "row " << row << " key " << R << " from " << p << " by " << k;
                }
            }
        }
    }
}

TEST_F(Pitch, StretchGrowsWithOctavesFromA4) {
    rules.highSharp = 4.0f;
    const std::pair<int, double> terms[] = {{69, 0}, {81, 4}, {57, -4}, {60, -3}, {21, -16}, {127, 58.0 / 12 * 4}};
    for (auto [note, term] : terms) EXPECT_NEAR(tuneNote(note) - note * 100.0, term, 1e-12) << note;
}

}  // namespace
