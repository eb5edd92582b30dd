// The library's temperaments against their constructions, built here anew from the commas, and
// against the published figures, the Scala files in docs/scl and the cents the synthesiser sounds.
#include <cmath>
#include <map>
#include <numeric>
#include <optional>
#include <string>

#include "app/settings.h"
#include "test_support.h"
#include "tuning/temperament_library.h"

namespace {

// Pure intervals and commas from their ratios, as the constructions define them.
const double PureFifth = 1200.0 * std::log2(3.0 / 2.0);
const double PureThird = 1200.0 * std::log2(5.0 / 4.0);
const double PC = 12 * PureFifth - 7 * 1200.0;              // Pythagorean comma
const double SC = 4 * PureFifth - 2 * 1200.0 - PureThird;   // syntonic comma
const double Schisma = PC - SC;

enum PitchClass { C, Cs, D, Eb, E, F, Fs, G, Gs, A, Bb, B };

// The twelve fifths round the circle from C: C-G, G-D, ..., Bb-F, F-C; a fifth's index is its
// lower note's place on the circle.
using Circle = std::array<double, 12>;

std::size_t onCircle(int lowerNote) { return static_cast<std::size_t>((lowerNote * 7) % 12); }

// Eleven fifths narrowed alike; the one on G# takes what closes seven octaves.
Circle meantone(double narrowing) {
    Circle fifths;
    fifths.fill(PureFifth - narrowing);
    fifths[onCircle(Gs)] = 0.0;
    fifths[onCircle(Gs)] = 7 * 1200.0 - std::accumulate(fifths.begin(), fifths.end(), 0.0);
    return fifths;
}

// Pure fifths but those listed, each narrowed (or, negative, widened) by its amount.
Circle tempered(std::initializer_list<std::pair<int, double>> narrowed) {
    Circle fifths;
    fifths.fill(PureFifth);
    for (const auto& [lowerNote, amount] : narrowed) fifths[onCircle(lowerNote)] -= amount;
    return fifths;
}

// Cents above C of each pitch class, walking the fifths up from C.
std::array<double, 12> pitchesUpFromC(const Circle& fifths) {
    std::array<double, 12> cents{};
    double walked = 0.0;
    for (std::size_t k = 0; k + 1 < 12; ++k) {
        walked += fifths[k];
        cents[(7 * (k + 1)) % 12] = std::fmod(walked, 1200.0);
    }
    return cents;
}

std::array<double, 12> pitchesOfRatios(std::initializer_list<double> ratios) {
    std::array<double, 12> cents{};
    std::size_t p = 1;
    for (const double r : ratios) cents[p++] = 1200.0 * std::log2(r);
    return cents;
}

struct Built {
    std::array<double, 12> pitches;  // above C
    std::optional<Circle> fifths;    // for a construction by fifths
    bool closes;                     // its listed fifths add up to seven octaves, with no wolf
};

Built byFifths(const Circle& fifths, bool closes) { return {pitchesUpFromC(fifths), fifths, closes}; }

// Each pitch class C to B at a string length: its pitch C's length over its own.
std::array<double, 12> pitchesOfLengths(const std::array<double, 12>& lengths) {
    std::array<double, 12> cents{};
    for (std::size_t p = 0; p < 12; ++p) cents[p] = 1200.0 * std::log2(lengths[0] / lengths[p]);
    return cents;
}

// Young I: what the four fifths from C leave of the Pythagorean comma, shared by four more.
const double YoungShare = (PC - 3 * SC / 4) / 4;

// Every twelve-step temperament of the library, built here from its construction.
const std::map<std::string, Built>& constructions() {
    static const std::map<std::string, Built> built{
        {"meantone-1-3", byFifths(meantone(SC / 3), false)},
        {"meantone-2-7", byFifths(meantone(SC * 2 / 7), false)},
        {"meantone-1-5", byFifths(meantone(SC / 5), false)},
        {"meantone-1-6", byFifths(meantone(SC / 6), false)},
        {"pythagorean", byFifths(meantone(0.0), false)},
        {"werckmeister4", byFifths(tempered({{C, PC / 3}, {D, PC / 3}, {E, PC / 3}, {Fs, PC / 3}, {Bb, PC / 3},
                                             {Gs, -PC / 3}, {Eb, -PC / 3}}), true)},
        {"werckmeister5", byFifths(tempered({{D, PC / 4}, {A, PC / 4}, {Fs, PC / 4}, {Cs, PC / 4}, {F, PC / 4},
                                             {Gs, -PC / 4}}), true)},
        {"werckmeister6", {pitchesOfLengths({196, 186, 176, 165, 156, 147, 139, 131, 124, 117, 110, 104}),
                           std::nullopt, false}},
        {"kirnberger1", byFifths(tempered({{D, SC}, {Fs, Schisma}}), true)},
        {"kirnberger2", byFifths(tempered({{D, SC / 2}, {A, SC / 2}, {Fs, Schisma}}), true)},
        {"kirnberger3", byFifths(tempered({{C, SC / 4}, {G, SC / 4}, {D, SC / 4}, {A, SC / 4}, {Fs, Schisma}}), true)},
        {"young1", byFifths(tempered({{C, SC * 3 / 16}, {G, SC * 3 / 16}, {D, SC * 3 / 16}, {A, SC * 3 / 16},
                                      {E, YoungShare}, {B, YoungShare}, {Bb, YoungShare}, {F, YoungShare}}), true)},
        {"kellner", byFifths(tempered({{C, PC / 5}, {G, PC / 5}, {D, PC / 5}, {A, PC / 5}, {B, PC / 5}}), true)},
        {"barnes", byFifths(tempered({{F, PC / 6}, {C, PC / 6}, {G, PC / 6}, {D, PC / 6}, {A, PC / 6}, {B, PC / 6}}), true)},
        {"lehman", byFifths(tempered({{F, PC / 6}, {C, PC / 6}, {G, PC / 6}, {D, PC / 6}, {A, PC / 6},
                                      {Cs, PC / 12}, {Gs, PC / 12}, {Eb, PC / 12}, {Bb, -PC / 12}}), true)},
        {"just", {pitchesOfRatios({16.0 / 15, 9.0 / 8, 6.0 / 5, 5.0 / 4, 4.0 / 3, 45.0 / 32, 3.0 / 2, 8.0 / 5,
                                   5.0 / 3, 9.0 / 5, 15.0 / 8}), std::nullopt, false}},
    };
    return built;
}

// The steps of each pitch class in an equal division, from the spelling of the notes: whole tone
// T = 2 fifths - octave, diatonic semitone 3 octaves - 5 fifths, a sharp 7 fifths - 4 octaves.
std::array<int, 12> spelledSteps(int divisions, int fifth) {
    const int T = 2 * fifth - divisions, s = 3 * divisions - 5 * fifth, sharp = 7 * fifth - 4 * divisions;
    const int c = 0, d = T, e = 2 * T, f = 2 * T + s, g = 3 * T + s, a = 4 * T + s, b = 5 * T + s;
    return {c, c + sharp, d, e - sharp, e, f, f + sharp, g, g + sharp, a, b - sharp, b};
}

// The cents the synthesiser sounds for notes 0 to 127 under --temperament=NAME in a key, at a
// pitch standard: the one place these tests meet the way a run tunes its notes.
std::array<double, 128> soundedCents(const std::string& name, int key = 0, float pitchStandard = 440.0f) {
    Settings settings;
    TemperamentChoice choice;
    std::string why;
    InputFiles inputs;
    EXPECT_EQ(chooseTemperament(name, "", choice, inputs, why), 0) << why;
    settings.scale = choice.scale;
    settings.referencePitch = key;
    settings.pitchStandard = pitchStandard;
    const PitchRules rules = pitchRulesOf(settings);
    std::array<double, 128> cents{};
    for (int n = 0; n < 128; ++n) cents[static_cast<std::size_t>(n)] = tune(n, rules.temperament, rules.highSharp);
    return cents;
}

// Cents of C4 to B4 above C4.
std::array<double, 12> octaveAboveC(const std::array<double, 128>& cents) {
    std::array<double, 12> octave{};
    for (std::size_t p = 0; p < 12; ++p) octave[p] = cents[60 + p] - cents[60];
    return octave;
}

Scale scaleFile(const std::string& name) {
    const std::string text = readFileBytes(std::string(VELKARESONYTH_SOURCE_DIR) + "/docs/scl/" + name + ".scl");
    Scale scale;
    ScalaError error;
    EXPECT_EQ(readScale(text, scale, error), 0) << name << " line " << error.line;
    return scale;
}

TEST(TemperamentLibrary, EveryTwelveStepTemperamentIsItsConstruction) {
    std::size_t twelveStep = 0;
    for (const LibraryTemperament& t : TemperamentLibrary) {
        if (t.construction == Construction::EqualDivision) continue;
        SCOPED_TRACE(t.name);
        ++twelveStep;
        ASSERT_EQ(constructions().count(t.name), 1u) << "no construction in the test";
        const Built& built = constructions().at(t.name);
        const std::vector<double> steps = scaleSteps(t);
        const std::array<double, 12> sounded = octaveAboveC(soundedCents(t.name));
        const Scale file = scaleFile(t.name);
        ASSERT_EQ(steps.size(), 12u);
        ASSERT_EQ(file.cents.size(), 12u);
        for (std::size_t p = 1; p < 12; ++p) {
            EXPECT_NEAR(steps[p - 1], built.pitches[p], 1e-9) << "pitch class " << p;
            EXPECT_NEAR(sounded[p], built.pitches[p], 1e-9) << "pitch class " << p;
            EXPECT_NEAR(file.cents[p - 1], built.pitches[p], 0.001) << "pitch class " << p;
        }
        EXPECT_EQ(steps.back(), 1200.0);
        EXPECT_NEAR(file.cents.back(), 1200.0, 1e-9);
    }
    EXPECT_EQ(twelveStep, constructions().size()) << "a construction of the test is not in the library";
}

// Each fifth as the construction lists it, the one that closes the circle too: a listing that
// did not add up to a Pythagorean comma would leave a wolf where a well temperament has none.
TEST(TemperamentLibrary, EveryFifthIsTheConstructions) {
    for (const auto& [name, built] : constructions()) {
        if (!built.fifths) continue;
        SCOPED_TRACE(name);
        if (built.closes) {
            EXPECT_NEAR(std::accumulate(built.fifths->begin(), built.fifths->end(), 0.0), 8400.0, 1e-9);
        }
        const std::array<double, 128> cents = soundedCents(name);
        for (int p = 0; p < 12; ++p) {
            const double fifth = cents[static_cast<std::size_t>(60 + p + 7)] - cents[static_cast<std::size_t>(60 + p)];
            EXPECT_NEAR(fifth, (*built.fifths)[onCircle(p)], 1e-9) << "fifth on " << p;
        }
    }
}

// Figures as the tuning literature gives them, to three decimals, in key C.
TEST(TemperamentLibrary, IntervalsAreThePublishedFigures) {
    struct Figure {
        const char* name;
        int low;
        int semitones;
        double cents;
    };
    const Figure figures[] = {
        {"meantone-1-3", C, 7, 694.786},  {"meantone-1-3", C, 3, 315.641},  {"meantone-2-7", D, 7, 695.810},
        {"meantone-1-5", C, 7, 697.654},  {"meantone-1-6", C, 7, 698.371},  {"meantone-1-6", Gs, 7, 717.923},
        {"pythagorean", Gs, 7, 678.495},  {"pythagorean", C, 4, 407.820},   {"just", Bb, 2, 182.404},
        {"just", D, 7, 680.449},          {"werckmeister4", C, 4, 392.180}, {"werckmeister4", E, 4, 392.180},
        {"werckmeister4", Gs, 4, 415.640}, {"werckmeister5", C, 4, 396.090}, {"werckmeister5", E, 4, 396.090},
        {"werckmeister5", Gs, 4, 407.820}, {"kirnberger1", C, 4, 386.314},  {"kirnberger1", D, 7, 680.449},
        {"kirnberger2", C, 4, 386.314},   {"kirnberger2", G, 4, 386.314},   {"kirnberger3", C, 4, 386.314},
        {"kirnberger3", Fs, 7, 700.001},  {"kirnberger3", B, 7, 701.955},   {"kellner", C, 4, 389.052},
        {"kellner", E, 4, 403.128},       {"kellner", Gs, 4, 407.820},      {"barnes", C, 4, 392.180},
        {"barnes", E, 4, 403.910},        {"barnes", Gs, 4, 403.910},       {"lehman", C, 4, 392.180},
        {"lehman", E, 4, 405.865},        {"lehman", Gs, 4, 401.955},       {"equal-19", C, 7, 694.737},
        {"equal-31", C, 7, 696.774},      {"equal-53", C, 7, 701.887},      {"equal-53", C, 4, 407.547},
    };
    for (const Figure& figure : figures) {
        const std::array<double, 128> cents = soundedCents(figure.name);
        const double size = cents[static_cast<std::size_t>(60 + figure.low + figure.semitones)] -
                            cents[static_cast<std::size_t>(60 + figure.low)];
        EXPECT_NEAR(size, figure.cents, 0.0006) << figure.name << " from " << figure.low << " up " << figure.semitones;
    }
}

// Young I's thirds by another road than its fifths: C-E spans the four fifths 3/16 syntonic comma
// narrow, a pure third and a syntonic comma less 3/4 of one; E-G# and G#-C each span two of the
// shared fifths and two pure ones.
TEST(TemperamentLibrary, YoungIsThirdsOnCEAndGSharpFollowFromItsCommas) {
    const double onC = PureThird + SC / 4;
    const double onE = PureThird + SC - 2 * YoungShare;
    const std::array<double, 128> cents = soundedCents("young1");
    EXPECT_NEAR(cents[60 + E] - cents[60 + C], onC, 1e-9);
    EXPECT_NEAR(cents[60 + Gs] - cents[60 + E], onE, 1e-9);
    EXPECT_NEAR(cents[72 + C] - cents[60 + Gs], onE, 1e-9);
    EXPECT_NEAR(onC + 2 * onE, 1200.0, 1e-9);
}

TEST(TemperamentLibrary, EqualDivisionsLayTheKeysOnTheirSpelledSteps) {
    struct Division {
        const char* name;
        int divisions;
        int fifth;  // steps
    };
    for (const Division& d : {Division{"equal-19", 19, 11}, Division{"equal-31", 31, 18}, Division{"equal-53", 53, 31}}) {
        SCOPED_TRACE(d.name);
        const LibraryTemperament* t = findLibraryTemperament(d.name);
        ASSERT_NE(t, nullptr);
        const std::array<int, 12> spelled = spelledSteps(d.divisions, d.fifth);
        EXPECT_EQ(keyDegrees(*t), spelled);
        const Scale file = scaleFile(d.name);
        ASSERT_EQ(file.cents.size(), static_cast<std::size_t>(d.divisions));
        for (int k = 1; k <= d.divisions; ++k) {
            EXPECT_NEAR(file.cents[static_cast<std::size_t>(k - 1)], 1200.0 * k / d.divisions, 0.001) << "step " << k;
        }
        // Three octaves of keys, each at its spelled step, A4 at 6900.
        const std::array<double, 128> cents = soundedCents(d.name);
        for (int key = 48; key < 84; ++key) {
            const int octave = key / 12 - 5;
            const double above = 1200.0 * (octave * d.divisions + spelled[static_cast<std::size_t>(key % 12)]) / d.divisions;
            const double a = 1200.0 * spelled[A] / d.divisions;
            EXPECT_NEAR(cents[static_cast<std::size_t>(key)], 6900.0 + above - a, 1e-9) << "key " << key;
        }
    }
}

TEST(TemperamentLibrary, EveryKeyTransposesTheTemperamentAndAStaysAtThePitchStandard) {
    for (const LibraryTemperament& t : TemperamentLibrary) {
        SCOPED_TRACE(t.name);
        const std::array<double, 128> inC = soundedCents(t.name);
        for (int key = 1; key < 12; ++key) {
            const std::array<double, 128> inKey = soundedCents(t.name, key, 415.0f);
            EXPECT_EQ(inKey[69], 6900.0) << "key " << key;
            for (int p = 0; p < 12; ++p) {
                for (int k = 1; k <= 12; ++k) {
                    const auto low = static_cast<std::size_t>(48 + p);
                    const auto high = low + static_cast<std::size_t>(k);
                    EXPECT_NEAR(inKey[high + static_cast<std::size_t>(key)] - inKey[low + static_cast<std::size_t>(key)],
                                inC[high] - inC[low], 1e-9) << "key " << key << " from " << p << " up " << k;
                }
            }
        }
    }
}

TEST(TemperamentLibrary, ScalaFilesWriteRatiosOnlyWhereTheConstructionGivesThem) {
    // Pythagorean by pure fifths: every step a ratio of 3 and 2; Kirnberger III: those reached
    // from C by pure fifths alone.
    const LibraryTemperament* pythagorean = findLibraryTemperament("pythagorean");
    ASSERT_NE(pythagorean, nullptr);
    for (int step = 1; step < 12; ++step) {
        const std::optional<Ratio> ratio = stepRatio(*pythagorean, step);
        ASSERT_TRUE(ratio.has_value()) << step;
        EXPECT_NEAR(1200.0 * std::log2(static_cast<double>(ratio->numerator) / static_cast<double>(ratio->denominator)),
                    constructions().at("pythagorean").pitches[static_cast<std::size_t>(step)], 1e-9) << step;
    }
    const LibraryTemperament* kirnberger = findLibraryTemperament("kirnberger3");
    ASSERT_NE(kirnberger, nullptr);
    std::string ratios;
    for (int step = 1; step <= 12; ++step) {
        if (const std::optional<Ratio> r = stepRatio(*kirnberger, step)) {
            ratios += std::to_string(step) + ":" + std::to_string(r->numerator) + "/" + std::to_string(r->denominator) + " ";
        }
    }
    EXPECT_EQ(ratios, "3:32/27 5:4/3 10:16/9 12:2/1 ");
    // Werckmeister VI: every step C's string length over its own, in lowest terms.
    const LibraryTemperament* septenarius = findLibraryTemperament("werckmeister6");
    ASSERT_NE(septenarius, nullptr);
    const std::uint64_t lengths[] = {196, 186, 176, 165, 156, 147, 139, 131, 124, 117, 110, 104, 98};
    for (int step = 1; step <= 12; ++step) {
        const std::optional<Ratio> r = stepRatio(*septenarius, step);
        ASSERT_TRUE(r.has_value()) << step;
        EXPECT_EQ(std::gcd(r->numerator, r->denominator), 1u) << step;
        EXPECT_EQ(r->numerator * lengths[step], lengths[0] * r->denominator) << step;
    }
    EXPECT_EQ(stepRatio(*septenarius, 13), std::nullopt);
    const std::string file = readFileBytes(std::string(VELKARESONYTH_SOURCE_DIR) + "/docs/scl/kirnberger3.scl");
    EXPECT_EQ(linesOf(file)[2], describeTemperament(*kirnberger));
}

TEST(TemperamentLibrary, DescriptionsNameTheTemperedFifthsAndTheSource) {
    const std::pair<const char*, const char*> described[] = {
        {"kirnberger3", "Kirnberger III: C-G, G-D, D-A and A-E 1/4 syntonic comma narrow, F#-C# a schisma narrow, "
                        "the rest pure; Johann Philipp Kirnberger, 1779"},
        {"werckmeister4", "Werckmeister IV: C-G, D-A, E-B, F#-C# and Bb-F 1/3 Pythagorean comma narrow, G#-Eb and "
                          "Eb-Bb 1/3 Pythagorean comma wide, the rest pure; Andreas Werckmeister, Musicalische "
                          "Temperatur, 1691"},
        {"meantone-1-6", "1/6-comma meantone: eleven fifths from Eb to G# 1/6 syntonic comma narrow, the wolf G#-Eb; "
                         "associated with the organ builder Gottfried Silbermann, 18th century; the attribution is "
                         "uncertain"},
        {"young1", "Young I: C-G, G-D, D-A and A-E 3/16 syntonic comma narrow, E-B, B-F#, Bb-F and F-C 1/4 of what "
                   "remains of the Pythagorean comma narrow, the rest pure; Thomas Young, 1799, the construction "
                   "usually given for his first temperament"},
        {"werckmeister6", "Werckmeister VI (septenarius): string lengths 196 186 176 165 156 147 139 131 124 117 110 "
                          "104 from C to B and 98 for the octave, as usually tabulated, each note's ratio above C that "
                          "of C's length to its own; Andreas Werckmeister, Musicalische Temperatur, 1691"},
        {"equal-53", "53-tone equal temperament: 53 equal steps to the octave, the twelve keys spelt by fifths of 31 "
                     "steps from Eb to G#; uncertain"},
    };
    for (const auto& [name, text] : described) {
        const LibraryTemperament* t = findLibraryTemperament(name);
        ASSERT_NE(t, nullptr) << name;
        EXPECT_EQ(describeTemperament(*t), text);
    }
    EXPECT_EQ(findLibraryTemperament("Kirnberger3"), nullptr);
    EXPECT_EQ(findLibraryTemperament("W3"), nullptr);
}

}  // namespace
