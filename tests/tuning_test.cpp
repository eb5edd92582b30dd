// The temperament table, selectTuning, and the conversions to cents and Hz.
#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "test_support.h"
#include "tuning/pitch.h"

namespace {

// The pitch rules a test builds up, as the settings of a run would.
class ActivePitch : public ::testing::Test {
protected:
    // Starts afresh for each test, as gtest builds a new fixture each time. Within one test,
    // settings stay until they are changed or the rules are reset.
    PitchRules rules;

    // Writes the chosen row into the fixture's rules and returns what selectTuning returns: the
    // row, or -1 when it is outside the table.
    int select(int row, int reference) { return selectTuning(row, reference, rules.temperament); }
    // A reference to the live offsets. To keep them across a later select, store them with `auto`,
    // which copies; `const auto&` would follow the change.
    const std::array<float, 12>& offsets() const { return rules.temperament.offsets; }
    double tuneNote(int note) const { return tune(note, rules.temperament, rules.highSharp); }
    // Takes cents, not a note number, so a note is first sent through tuneNote.
    double hz(double cents) const { return f(cents, rules.pitchStandard); }
};

class Temperaments : public ActivePitch {};

struct TableCase {
    int row;
    // The key as a pitch class, 0 for C up to 11 for B.
    int reference;
    // Offsets from equal temperament in cents by pitch class, not by degree. Entry 9, the A, is 0
    // in each case.
    std::array<double, 12> tuning;
    double tolerance;  // half the last digit given
};

TEST_F(Temperaments, WorkedTables) {
    // An offset is the row's value at the degree the pitch class takes, less the value A takes.
    // Row 1 in C: A takes degree 9 at -15.641, so C gets 0 + 15.641 and C# gets 11.731 + 15.641 =
    // 27.372.
    const TableCase cases[] = {
        {1, 0, {15.641, 27.372, 19.551, 31.282, 1.955, 13.686, 5.865, 17.596, 29.327, 0, 11.731, 3.91}, 5e-4},
        {1, 2, {-5.865, -13.686, -1.955, 9.776, 1.955, 13.686, -15.641, -3.91, -11.731, 0, 11.731, -17.596}, 5e-4},
        {8, 0, {11.73, 1.955, 3.91, 5.865, 1.955, 9.775, 0, 7.82, 3.91, 0, 7.82, 3.91}, 5e-4},
        // A row listed from A takes in C the table that key A gave it when its degree 0 was laid on C.
        {11, 0, {10.26471, 0.48971, 3.42157, 4.39971, -3.42157, 8.30971, -1.46529, 6.84314, 2.44471, 0, 6.35471, -1.46657},
         5e-6},
        {11, 9, {-5.865, -13.68628, -1.955, -11.73, -3.42157, -7.82, -10.26471, -3.91, -11.73128, 0, -9.775, -6.84314},
         5e-6},
    };
    for (const TableCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "row " << c.row << " reference " << c.reference);
        // The return value and the stored row and key are checked along with the offsets, as later
        // code may read either.
        EXPECT_EQ(select(c.row, c.reference), c.row);
        EXPECT_EQ(rules.temperament.row, c.row);
        EXPECT_EQ(rules.temperament.key, c.reference);
        for (std::size_t i = 0; i < 12; ++i) EXPECT_NEAR(offsets()[i], c.tuning[i], c.tolerance) << "pitch class " << i;
    }
}

TEST_F(Temperaments, KeyTakesDegreeZeroInSinglePrecision) {
    // Row 1 in D: D takes degree 0, A degree 7, and B flat degree 8.
    select(1, 2);
    // The expected values are float subtractions because the comparison is exact: a decimal such
    // as 11.731f may differ from 13.686f - 1.955f in its last bit.
    EXPECT_EQ(offsets()[2], 0.0f - 1.955f);
    EXPECT_EQ(offsets()[10], 13.686f - 1.955f);
    // C lies ten semitones above D, so it takes degree 10, at -3.91.
    EXPECT_EQ(offsets()[0], -3.91f - 1.955f);
    // Row 9, listed from A, in D: D takes degree 3 (the row's C), and A degree 10.
    select(9, 2);
    // D's degree 3 holds 5.865 and A's degree 10 holds 3.91.
    EXPECT_EQ(offsets()[2], 5.865f - 3.91f);
    // B is nine semitones above D, so its degree is 3 + 9 = 12, which wraps round to 0.
    EXPECT_EQ(offsets()[11], 0.0f - 3.91f);
}

TEST_F(Temperaments, KeysOutsideTheOctaveFoldIntoIt) {
    for (int row : {1, 5, 11}) {
        for (int reference = 0; reference < 12; ++reference) {
            select(row, reference);
            // A copy, since the selections below overwrite the live offsets; a reference would
            // compare them with themselves.
            const auto inOctave = offsets();
            // With references 0 to 11 this covers keys from -24 to 23, so a negative remainder has
            // to be brought back into 0 to 11 as well.
            for (int folded : {reference + 12, reference - 12, reference - 24}) {
                select(row, folded);
                EXPECT_EQ(offsets(), inOctave) << row << " " << reference << " as " << folded;
            }
        }
    }
    // At these limits, adding or subtracting an octave before taking the remainder could overflow.
    // A must still come out at zero.
    for (int extreme : {std::numeric_limits<int>::min(), std::numeric_limits<int>::max()}) {
        select(2, extreme);
        EXPECT_EQ(offsets()[9], 0.0f);
    }
}

TEST_F(Temperaments, TableHoldsItsListedValuesInSinglePrecision) {
    // Values by degree as the table stores them, before a key is laid on and A is brought to zero.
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
        // Compares the text; the two pointers differ even when the names agree.
        EXPECT_STREQ(Tunings[row].name, listed[row].name);
        for (std::size_t degree = 0; degree < 12; ++degree) {
            // Exact, so a changed digit in a table entry fails even where the tolerances of the
            // other tests would let it pass.
            EXPECT_EQ(Tunings[row].offsets[degree], listed[row].offsets[degree]) << "degree " << degree;
        }
    }
}

TEST_F(Temperaments, AIsZeroAndRowZeroIsFlatForEveryRowAndKey) {
    for (int row = 0; row < 12; ++row) {
        for (int reference = 0; reference < 12; ++reference) {
            select(row, reference);
            EXPECT_EQ(offsets()[9], 0.0f) << row << "/" << reference;
            // Needed beside the comparison above, because -0.0 == 0.0 holds. Subtracting A's value
            // from itself gives +0.0, negating a zero would not.
            EXPECT_FALSE(std::signbit(offsets()[9]));
            if (row == 0) {
                for (float offset : offsets()) EXPECT_EQ(offset, 0.0f);
            }
        }
    }
}

TEST_F(Temperaments, RowOutsideTheTableChangesNothing) {
    // A row and key other than the defaults, so that a refused selection which reset them would
    // show.
    select(8, 3);
    const auto before = offsets();
    // 12 is the first index past the table's end and -1 the last before its start. The key 5 is
    // valid, so the row alone causes the refusal, and the key must not be stored either.
    EXPECT_EQ(select(12, 5), -1);
    EXPECT_EQ(select(-1, 5), -1);
    EXPECT_EQ(offsets(), before);
    EXPECT_EQ(rules.temperament.row, 8);
    EXPECT_EQ(rules.temperament.key, 3);
    // A refused selection doesn't stop the next one.
    EXPECT_EQ(select(1, 0), 1);
    EXPECT_NEAR(offsets()[0], 15.641, 5e-4);
    // Selecting the same row again gives the same offsets: they are worked out from the table, not
    // added to those in force.
    select(1, 0);
    EXPECT_NEAR(offsets()[0], 15.641, 5e-4);
}

// One note under a full set of rules: the cents it is tuned to and the frequency that follows from
// them.
struct PitchCase {
    int row;
    int reference;
    float pitchStandard;
    float highSharp;
    int note;
    double cents;
    // Zero where the cents are negative, as for note 0 with a stretch of 5, at -28.75 cents.
    double hz;
};

class Pitch : public ActivePitch {};

TEST_F(Pitch, WorkedExamples) {
    // The cases cover equal temperament, just intonation in C and in D, a stretch, a lower pitch
    // standard, and finally a temperament with both of these.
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
        // Reset before the selection, since it would wipe the temperament too. Without it the
        // stretch and pitch standard of the case before would carry over.
        rules = PitchRules{};
        select(c.row, c.reference);
        rules.pitchStandard = c.pitchStandard;
        rules.highSharp = c.highSharp;
        // Cents are 100 per note, plus the pitch class's offset, plus the stretch times the
        // octaves from A4. Row 8 in C with stretch 2, note 60: 6000 + 11.73 - 2 * 9 / 12 =
        // 6010.23.
        const double cents = tuneNote(c.note);
        EXPECT_NEAR(cents, c.cents, 5e-4);
        // Half the last digit given: frequencies above 10000 Hz are listed with three decimals,
        // the others with four.
        EXPECT_NEAR(hz(cents), c.hz, c.hz > 10000 ? 5e-4 : 5e-5);
    }
}

TEST_F(Pitch, ExactValuesAndEdges) {
    // Notes outside 0 to 127 give 0 cents, which is also what note 0 gives here, so the result
    // can't tell them apart.
    EXPECT_EQ(tuneNote(-1), 0.0);
    EXPECT_EQ(tuneNote(128), 0.0);
    // Below note 0 the frequency is 0; the limit itself, with either sign of zero, still sounds.
    EXPECT_EQ(hz(-0.001), 0.0);
    EXPECT_EQ(hz(0.0), 8.175798915643492);
    EXPECT_EQ(hz(-0.0), 8.175798915643492);
    // Not quite 440, because the value is computed up from note 0 and rounds on the way. The exact
    // figure pins the arithmetic, so a rearranged formula can fail here.
    EXPECT_EQ(hz(6900.0), 439.99999999998846);
    // NaN passes through and doesn't become 0 as negative cents do.
    EXPECT_TRUE(std::isnan(hz(NAN)));
    EXPECT_NEAR(hz(6950.0), 452.893, 5e-4);
    // The nearest float to 442.1 is about 442.100006, which is the value expected below.
    rules.pitchStandard = static_cast<float>(442.1);
    EXPECT_NEAR(hz(6900.0), 442.100006, 5e-7);
    rules = PitchRules{};
    rules.highSharp = static_cast<float>(0.1);
    // Note 81 is one octave above A4, so the stretch counts once. It is widened from float to
    // double, which keeps the float's error: 0.1f is slightly more than 0.1.
    EXPECT_EQ(tuneNote(81), 8100.0 + static_cast<double>(0.1f));
    EXPECT_NEAR(tuneNote(81), 8100.10000000149, 1e-9);
    for (int row = 0; row < 12; ++row) {
        select(row, row % 12);
        // A4 is the fixed point: its offset is zero in each row and its distance from itself is
        // zero, so even a large negative stretch leaves it alone.
        rules.highSharp = -7.25f;
        EXPECT_EQ(tuneNote(69), 6900.0) << row;
    }
}

// Pure intervals and commas from their ratios, as the historical constructions define them.
const double PureFifth = 1200.0 * std::log2(3.0 / 2.0);  // 701.955
const double PureThird = 1200.0 * std::log2(5.0 / 4.0);  // 386.314
// About 23.460 cents: what twelve pure fifths exceed seven octaves by. A circle of fifths has to
// lose this much in total to close.
const double PythagoreanComma = 12 * PureFifth - 7 * 1200.0;
// About 21.506 cents: what four pure fifths less two octaves exceed a pure major third by.
const double SyntonicComma = 4 * PureFifth - 2 * 1200.0 - PureThird;

// Unscoped on purpose of use: the names convert to int and serve as indices and in sums modulo 12.
enum PitchClass { C, Cs, D, Eb, E, F, Fs, G, Gs, A, Bb, B };

// The cents of notes 60 to 71 (C4 to B4) with a row laid on a key, A4 = 440 and no stretch: the one
// place where the interval tests meet the tuning code.
std::array<double, 12> octaveCents(int row, int key) {
    // A local temperament, so these helpers neither read nor change the fixture's rules.
    Temperament temperament;
    selectTuning(row, key, temperament);
    std::array<double, 12> cents{};
    for (int p = 0; p < 12; ++p) cents[static_cast<std::size_t>(p)] = tune(60 + p, temperament, 0.0f);
    return cents;
}

// The size in cents from pitch class `low` up by 0 to 12 semitones, the octave repeating.
double intervalUp(const std::array<double, 12>& cents, int low, int semitones) {
    const int high = low + semitones;
    // Each step past B adds an octave, as the table holds one octave only. The fifth on A in equal
    // temperament: 9 + 7 = 16 is E, so 6400 + 1200 - 6900 = 700.
    return cents[static_cast<std::size_t>(high % 12)] + 1200.0 * (high / 12) - cents[static_cast<std::size_t>(low)];
}

// A temperament as its twelve fifths, indexed by the lower note: all of one size but those listed.
using Fifths = std::array<double, 12>;
// The caller must make the twelve sizes add up to seven octaves, 8400 cents, or the circle doesn't
// close and the fifth on F will disagree.
Fifths fifthsOf(double size, std::initializer_list<std::pair<PitchClass, double>> others) {
    Fifths fifths;
    fifths.fill(size);
    for (auto [low, other] : others) fifths[static_cast<std::size_t>(low)] = other;
    return fifths;
}

// The cents above C of each pitch class, stacking the fifths from C and folding into the octave.
std::array<double, 12> pitchesAboveC(const Fifths& fifths) {
    std::array<double, 12> above{};
    // Eleven fifths reach the other pitch classes, ending with Bb-F. The twelfth, F-C, would lead
    // back to C, which stays at 0.
    for (int step = 0, low = C; step < 11; ++step, low = (low + 7) % 12) {
        const double high = above[static_cast<std::size_t>(low)] + fifths[static_cast<std::size_t>(low)];
        // One octave is enough to take off: a pitch below 1200 plus a fifth stays below 2400. From
        // G at 701.955 the next fifth gives 1403.910, so D is 203.910.
        above[static_cast<std::size_t>((low + 7) % 12)] = high >= 1200.0 ? high - 1200.0 : high;
    }
    return above;
}

// The entries may run past 11, so callers can write a chain of fifths as p, p + 7, p + 14 without
// folding it.
double fifthsSum(const Fifths& fifths, std::initializer_list<int> lows) {
    double sum = 0;
    for (int low : lows) sum += fifths[static_cast<std::size_t>(low % 12)];
    return sum;
}

class Intervals : public ActivePitch {};

TEST_F(Intervals, JustScalesOnTheirKeyAtTheirRatios) {
    struct Case {
        int reference;
        double tonicHz;  // the key's note in octave 4, a just interval from A = 440
        std::array<int, 8> notes;
    };
    // The major scale from its key note up to the octave.
    const double ratios[] = {1.0, 9.0 / 8, 5.0 / 4, 4.0 / 3, 3.0 / 2, 5.0 / 3, 15.0 / 8, 2.0};
    const Case cases[] = {
        {0, 440.0 * 3 / 5, {60, 62, 64, 65, 67, 69, 71, 72}},  // 264, 297, 330, 352, 396, 440, 495, 528
        {2, 440.0 * 2 / 3, {62, 64, 66, 67, 69, 71, 73, 74}},
    };
    for (const Case& c : cases) {
        select(1, c.reference);
        for (std::size_t degree = 0; degree < 8; ++degree) {
            // The expected frequency comes from the ratios alone. In D the key note is 293.333 Hz,
            // so its second degree, note 64, is 9/8 of that: 330 Hz.
            EXPECT_NEAR(hz(tuneNote(c.notes[degree])), c.tonicHz * ratios[degree], 2e-4)
                << "key " << c.reference << " note " << c.notes[degree];
        }
    }
}

// Every temperament in key C as its circle of fifths, the way its source lays it on C: each pitch
// class, fifth, major third (four fifths less two octaves) and minor third (two octaves less three
// fifths) follows from it.
TEST_F(Intervals, EveryRowInKeyCIsItsConstructionOnC) {
    const double P5 = PureFifth;
    const double PC = PythagoreanComma;
    const double SC = SyntonicComma;
    // About 1.954 cents.
    const double Schisma = PC - SC;
    const double Meantone = P5 - SC / 4;     // quarter-comma: four fifths make a pure third
    const double Tone31 = 18 * 1200.0 / 31;  // the fifth of 31 equal steps
    const double Keller = 700.0 - 2.7216;    // Keller's eleven equal fifths
    const double Sixth = P5 - PC / 6;        // Vallotti's and Young's tempered fifth
    const double Quarter = P5 - PC / 4;      // Werckmeister's tempered fifth
    // The fifth left over when the other eleven are of one size. Eleven pure ones leave 8400 -
    // 7721.505 = 678.495, too narrow; eleven quarter-comma ones leave about 737.637, too wide.
    const auto wolf = [](double fifth) { return 7 * 1200.0 - 11 * fifth; };
    struct Case {
        int row;
        Fifths fifths;
    };
    // In each case the twelve fifths add up to 8400 cents. Row 11, for instance, loses one
    // syntonic comma over four fifths and the schisma on B, together one Pythagorean comma.
    const Case cases[] = {
        {0, fifthsOf(700, {})},
        {1, fifthsOf(P5, {{D, P5 - SC}, {Eb, P5 - SC}, {Fs, P5 - PC + 2 * SC}})},
        {2, fifthsOf(P5, {{Eb, wolf(P5)}})},
        {3, fifthsOf(P5, {{Fs, P5 - 8.730}, {G, P5 - PC + 8.730}})},
        {4, fifthsOf(P5, {{B, P5 - PC / 2}, {Bb, P5 - PC / 2}})},
        {5, fifthsOf(Meantone, {{Gs, wolf(Meantone)}})},
        // The row's E lies 0.04 below 31-equal, which narrows A-E and widens E-B by as much.
        {6, fifthsOf(Tone31, {{A, Tone31 - 0.04}, {E, Tone31 + 0.04}, {Gs, wolf(Tone31)}})},
        {7, fifthsOf(Keller, {{Gs, wolf(Keller)}})},
        {8, fifthsOf(P5, {{C, Quarter}, {G, Quarter}, {D, Quarter}, {B, Quarter}})},
        {9, fifthsOf(P5, {{F, Sixth}, {C, Sixth}, {G, Sixth}, {D, Sixth}, {A, Sixth}, {E, Sixth}})},
        {10, fifthsOf(P5, {{C, Sixth}, {G, Sixth}, {D, Sixth}, {A, Sixth}, {E, Sixth}, {B, Sixth}})},
        {11, fifthsOf(P5, {{C, Meantone}, {G, Meantone}, {D, Meantone}, {A, Meantone}, {B, P5 - Schisma}})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(Tunings[static_cast<std::size_t>(c.row)].name);
        const auto cents = octaveCents(c.row, C);
        const auto above = pitchesAboveC(c.fifths);
        for (int p = 0; p < 12; ++p) {
            // Measured from C, because the tuning code holds A still while the construction starts
            // at C. The tolerance of 0.002 allows for table values rounded to three decimals.
            EXPECT_NEAR(cents[static_cast<std::size_t>(p)] - cents[C], above[static_cast<std::size_t>(p)], 0.002)
                << "pitch class " << p;
            // Includes the fifth on F, which pitchesAboveC never uses, and so checks that the
            // circle closes.
            EXPECT_NEAR(intervalUp(cents, p, 7), c.fifths[static_cast<std::size_t>(p)], 0.002) << "fifth on " << p;
            // On C these are the fifths C-G, G-D, D-A and A-E.
            EXPECT_NEAR(intervalUp(cents, p, 4), fifthsSum(c.fifths, {p, p + 7, p + 14, p + 21}) - 2400.0, 0.002)
                << "major third on " << p;
            // Three fifths up from the third's upper note reach the lower note two octaves higher:
            // for C, Eb-Bb-F-C. In equal temperament that is 2400 - 2100 = 300.
            EXPECT_NEAR(intervalUp(cents, p, 3), 2400.0 - fifthsSum(c.fifths, {p + 3, p + 10, p + 5}), 0.002)
                << "minor third on " << p;
        }
    }
}

TEST_F(Intervals, PublishedPitchesAboveC) {
    struct Case {
        int row;
        PitchClass pitchClass;
        double aboveC;  // cents, as the temperament's tables give them on C
    };
    // Figures written out as numbers, so they check the table without the fifths used above. Row
    // 5's C# is seven quarter-comma fifths less four octaves: 4876.049 - 4800 = 76.049.
    const Case cases[] = {
        {4, Cs, 101.955}, {4, D, 203.910}, {4, Eb, 305.865}, {4, E, 407.820},  {4, F, 498.045},
        {4, Fs, 600.0},   {4, G, 701.955}, {4, Gs, 803.910}, {4, A, 905.865},  {4, Bb, 1007.820},
        {4, B, 1109.775}, {5, Cs, 76.049}, {5, Fs, 579.471}, {5, Gs, 772.627}, {9, E, 392.180},
        {9, B, 1090.225}, {11, E, 386.314},
    };
    for (const Case& c : cases) {
        const auto cents = octaveCents(c.row, C);
        EXPECT_NEAR(cents[static_cast<std::size_t>(c.pitchClass)] - cents[C], c.aboveC, 0.002)
            << Tunings[static_cast<std::size_t>(c.row)].name << " pitch class " << c.pitchClass;
    }
}

TEST_F(Intervals, PureThirdsWhereTheConstructionPutsThem) {
    struct Case {
        int row;
        // The lower notes of the pure thirds. The list must be complete, as a pitch class missing
        // from it is expected to have a wide third.
        std::vector<PitchClass> pureThirdsOn;
    };
    const Case cases[] = {
        {1, {C, Cs, D, Eb, F, G, Gs}},
        {5, {C, D, Eb, E, F, G, A, Bb}},  // eight pure thirds; the four across the wolf G#-Eb are wide
        {11, {C}},                        // the four quarter-comma fifths from C
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(Tunings[static_cast<std::size_t>(c.row)].name);
        const auto cents = octaveCents(c.row, C);
        for (int p = 0; p < 12; ++p) {
            const bool pure = std::find(c.pureThirdsOn.begin(), c.pureThirdsOn.end(), p) != c.pureThirdsOn.end();
            const double third = intervalUp(cents, p, 4);
            // The margin of one cent keeps a nearly pure third from passing as either kind.
            if (pure) EXPECT_NEAR(third, PureThird, 0.002) << "third on " << p;
            else EXPECT_GT(third, PureThird + 1.0) << "third on " << p;
        }
    }
}

TEST_F(Intervals, WerckmeisterIIIAtA440FromC3ToB3) {
    const double Quarter = PureFifth - PythagoreanComma / 4;
    // The four fifths narrowed by a quarter of the Pythagorean comma take it up entirely; the
    // other eight are pure.
    const auto above = pitchesAboveC(fifthsOf(PureFifth, {{C, Quarter}, {G, Quarter}, {D, Quarter}, {B, Quarter}}));
    const auto cents = octaveCents(8, C);
    for (int p = 0; p < 12; ++p) {
        // Counted from A3 at 220 Hz by the distance between each pitch and A, so the tuning code
        // has no part in the expected value.
        const double expected = 220.0 * std::exp2((above[static_cast<std::size_t>(p)] - above[A]) / 1200.0);
        // octaveCents gives notes 60 to 71; taking off 1200 moves them down to 48 to 59.
        EXPECT_NEAR(f(cents[static_cast<std::size_t>(p)] - 1200.0, 440.0f), expected, 5e-4) << "note " << 48 + p;
    }
    EXPECT_NEAR(f(cents[C] - 1200.0, 440.0f), 131.7021, 5e-5);
    // A-E and E-B are both pure here, so B3 is exactly 9/8 of 220 Hz.
    EXPECT_NEAR(f(cents[B] - 1200.0, 440.0f), 247.5, 5e-5);
}

TEST_F(Intervals, EveryKeyTransposesTheTemperament) {
    for (int row = 0; row < 12; ++row) {
        const auto inC = octaveCents(row, C);
        for (int R = 1; R < 12; ++R) {
            const auto inR = octaveCents(row, R);
            for (int p = 0; p < 12; ++p) {
                for (int k = 1; k <= 12; ++k) {
                    // Intervals are compared, not pitches: A stays at zero in each key, so
                    // changing the key shifts the other notes by a common amount. Fatal, so that
                    // one wrong row doesn't report thousands of failures.
                    ASSERT_NEAR(intervalUp(inR, (p + R) % 12, k), intervalUp(inC, p, k), 1e-4)
                        << "row " << row << " key " << R << " from " << p << " by " << k;
                }
            }
        }
    }
}

TEST_F(Pitch, StretchGrowsWithOctavesFromA4) {
    rules.highSharp = 4.0f;
    // The stretch per octave times (note - 69) / 12: note 60 lies nine semitones below A4, so 4 *
    // -9 / 12 = -3.
    const std::pair<int, double> terms[] = {{69, 0}, {81, 4}, {57, -4}, {60, -3}, {21, -16}, {127, 58.0 / 12 * 4}};
    // No row is selected, so the rules' initial temperament has to be flat for the stretch to be
    // the whole difference from 100 cents per note.
    for (auto [note, term] : terms) EXPECT_NEAR(tuneNote(note) - note * 100.0, term, 1e-12) << note;
}

}  // namespace
