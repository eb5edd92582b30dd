// The temperament table, selectTuning, and the conversions to cents and Hz.
#include <cmath>

#include "test_support.h"

namespace {

class Temperaments : public FreshSettings {};

struct TableCase {
    int row;
    int reference;
    std::array<double, 12> tuning;
    double tolerance;  // half the last digit given
};

TEST_F(Temperaments, WorkedTables) {
    const TableCase cases[] = {
        {1, 0, {15.641, 27.372, 19.551, 31.282, 1.955, 13.686, 5.865, 17.596, 29.327, 0, 11.731, 3.91}, 5e-4},
        {1, 2, {15.641, 27.372, -1.955, 9.776, 1.955, 13.686, 25.417, -3.91, 7.821, 0, 11.731, 23.462}, 5e-4},
        {8, 0, {11.73, 1.955, 3.91, 5.865, 1.955, 9.775, 0, 7.82, 3.91, 0, 7.82, 3.91}, 5e-4},
        {11, 9, {-5.865, 2.44343, -1.955, -4.39971, 1.955, -5.86628, 5.865, -3.91, -0.97814, 0, -7.82128, 3.91}, 5e-6},
    };
    for (const TableCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "row " << c.row << " reference " << c.reference);
        EXPECT_EQ(selectTuning(c.row, c.reference), c.row);
        EXPECT_EQ(MusicalTuning, c.row);
        EXPECT_EQ(ReferencePitch, c.reference);
        for (std::size_t i = 0; i < 12; ++i) EXPECT_NEAR(Tuning[i], c.tuning[i], c.tolerance) << "pitch class " << i;
    }
}

TEST_F(Temperaments, SumRuleInSinglePrecision) {
    // Row 1, reference 2: D takes degree 4 and the normalising degree is 11.
    selectTuning(1, 2);
    EXPECT_EQ(Tuning[2], -13.686f - -11.731f);
    EXPECT_EQ(Tuning[10], 0.0f - -11.731f);
}

TEST_F(Temperaments, ListedValuesThatLookLikeSlips) {
    EXPECT_EQ(Tunings[6].offsets[7], -3.266f);
    EXPECT_EQ(Tunings[6].offsets[5], 3.226f);
    EXPECT_EQ(Tunings[11].offsets[2], -1.46657f);
    EXPECT_EQ(Tunings[11].offsets[9], -1.46529f);
}

TEST_F(Temperaments, AIsZeroAndRowZeroIsFlatForEveryRowAndKey) {
    for (int row = 0; row < 12; ++row) {
        for (int reference = 0; reference < 12; ++reference) {
            selectTuning(row, reference);
            EXPECT_EQ(Tuning[9], 0.0f) << row << "/" << reference;
            EXPECT_FALSE(std::signbit(Tuning[9]));
            if (row == 0) {
                for (float offset : Tuning) EXPECT_EQ(offset, 0.0f);
            }
        }
    }
}

TEST_F(Temperaments, RowOutsideTheTableChangesNothing) {
    selectTuning(8, 3);
    const auto before = Tuning;
    EXPECT_EQ(selectTuning(12, 5), -1);
    EXPECT_EQ(selectTuning(-1, 5), -1);
    EXPECT_EQ(Tuning, before);
    EXPECT_EQ(MusicalTuning, 8);
    EXPECT_EQ(ReferencePitch, 3);
    EXPECT_EQ(selectTuning(1, 0), 1);
    EXPECT_NEAR(Tuning[0], 15.641, 5e-4);
    selectTuning(1, 0);
    EXPECT_NEAR(Tuning[0], 15.641, 5e-4);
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

class Pitch : public FreshSettings {};

TEST_F(Pitch, WorkedExamples) {
    const PitchCase cases[] = {
        {0, 0, 440, 0, 0, 0, 8.1758},          {0, 0, 440, 0, 21, 2100, 27.5},
        {0, 0, 440, 0, 57, 5700, 220},         {0, 0, 440, 0, 60, 6000, 261.6256},
        {0, 0, 440, 0, 69, 6900, 440},         {0, 0, 440, 0, 81, 8100, 880},
        {0, 0, 440, 0, 127, 12700, 12543.854}, {1, 0, 440, 0, 0, -15.641, 0},
        {1, 0, 440, 0, 60, 5984.359, 259.2725}, {1, 0, 440, 0, 62, 6180.449, 290.367},
        {1, 0, 440, 0, 64, 6398.045, 329.2555}, {1, 0, 440, 0, 65, 6486.314, 346.4783},
        {1, 0, 440, 0, 67, 6682.404, 388.0314}, {1, 0, 440, 0, 69, 6900, 440},
        {1, 0, 440, 0, 71, 7096.09, 492.7691},  {1, 0, 440, 0, 72, 7184.359, 518.5451},
        {1, 2, 440, 0, 58, 5788.269, 231.5078}, {1, 2, 440, 0, 62, 6201.955, 293.9966},
        {1, 2, 440, 0, 66, 6574.583, 364.6021}, {1, 2, 440, 0, 69, 6900, 440},
        {1, 2, 440, 0, 70, 6988.269, 463.0157}, {1, 2, 440, 0, 74, 7401.955, 587.9932},
        {0, 0, 440, 5, 0, -28.75, 0},          {0, 0, 440, 5, 45, 4490, 109.3664},
        {0, 0, 440, 5, 57, 5695, 219.3655},    {0, 0, 440, 5, 60, 5996.25, 261.0595},
        {0, 0, 440, 5, 69, 6900, 440},         {0, 0, 440, 5, 81, 8105, 882.5452},
        {0, 0, 440, 5, 93, 9310, 1770.1956},   {0, 0, 415, 0, 57, 5700, 207.5},
        {0, 0, 415, 0, 60, 6000, 246.7605},    {0, 0, 415, 0, 69, 6900, 415},
        {8, 0, 415, 2, 60, 5986.77, 244.8819}, {8, 0, 415, 2, 64, 6397.212, 310.3984},
        {8, 0, 415, 2, 67, 6691.847, 367.9858}, {8, 0, 415, 2, 69, 6900, 415},
    };
    for (const PitchCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "row " << c.row << " R " << c.reference << " A4 " << c.pitchStandard
                                        << " HS " << c.highSharp << " note " << c.note);
        resetSettings();
        selectTuning(c.row, c.reference);
        PitchStandard = c.pitchStandard;
        HighSharp = c.highSharp;
        const double cents = tune(c.note);
        EXPECT_NEAR(cents, c.cents, 5e-4);
        EXPECT_NEAR(f(cents), c.hz, c.hz > 10000 ? 5e-4 : 5e-5);
    }
}

TEST_F(Pitch, ExactValuesAndEdges) {
    EXPECT_EQ(tune(-1), 0.0);
    EXPECT_EQ(tune(128), 0.0);
    EXPECT_EQ(f(-0.001), 0.0);
    EXPECT_EQ(f(0.0), 8.175798915643492);
    EXPECT_EQ(f(-0.0), 8.175798915643492);
    EXPECT_EQ(f(6900.0), 439.99999999998846);
    EXPECT_TRUE(std::isnan(f(NAN)));
    EXPECT_NEAR(f(6950.0), 452.893, 5e-4);
    PitchStandard = static_cast<float>(442.1);
    EXPECT_NEAR(f(6900.0), 442.100006, 5e-7);
    resetSettings();
    HighSharp = static_cast<float>(0.1);
    EXPECT_EQ(tune(81), 8100.0 + static_cast<double>(0.1f));
    EXPECT_NEAR(tune(81), 8100.10000000149, 1e-9);
    for (int row = 0; row < 12; ++row) {
        selectTuning(row, row % 12);
        HighSharp = -7.25f;
        EXPECT_EQ(tune(69), 6900.0) << row;
    }
}

TEST_F(Pitch, StretchGrowsWithOctavesFromA4) {
    HighSharp = 4.0f;
    const std::pair<int, double> terms[] = {{69, 0}, {81, 4}, {57, -4}, {60, -3}, {21, -16}, {127, 58.0 / 12 * 4}};
    for (auto [note, term] : terms) EXPECT_NEAR(tune(note) - note * 100.0, term, 1e-12) << note;
}

}  // namespace
