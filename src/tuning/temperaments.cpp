// The twelve temperaments and the offsets built from one of them.
#include "tuning/temperaments.h"

namespace {

constexpr int FromC = 0;  // the row's degree 0 is C
constexpr int FromA = 9;  // the row's degree 0 is A, the reference pitch its source counts from

}  // namespace

// clang-format off
// Degree k of a row lies k semitones above its base pitch class: C, or A where its source counts from A.
const std::array<TuningEntry, TemperamentCount> Tunings = {{
    {"Equal-Temperament", "", "equal", "equal temperament is the default: give no temperament word", {"equa"},
     // base degree 0  1          2          3          4          5          6          7          8          9          10        11
     FromC, {{0.0f,     0.0f,      0.0f,      0.0f,      0.0f,      0.0f,      0.0f,      0.0f,      0.0f,      0.0f,      0.0f,     0.0f}}},
    {"Just-Intonation", "J", "Just intonation", "just intonation is J", {"just"},
     FromC, {{0.0f,     11.731f,   3.91f,     15.641f,   -13.686f,  -1.955f,   -9.776f,   1.955f,    13.686f,   -15.641f,  -3.91f,   -11.731f}}},
    {"Pythagorean-Tuning", "P", "Pythagorean", "Pythagorean tuning is P", {"pyth"},
     FromC, {{0.0f,     13.686f,   3.91f,     17.595f,   7.82f,     -1.955f,   11.731f,   1.955f,    15.641f,   5.865f,    -3.91f,   9.776f}}},
    {"Boulliau(1373)", "P1", "Boulliau", "Boulliau's temperament is P1", {"boul"},
     FromC, {{0.0f,     -9.775f,   -10.82041f,-5.865f,   -6.91041f, -1.955f,   -3.00041f, 1.955f,    -7.82f,    -8.86541f, -3.91f,   -4.95541f}}},
    {"Grammateus(1518)", "P2", "Grammateus", "Grammateus' temperament is P2", {"gram"},
     FromA, {{0.0f,     1.955f,    3.91f,     -5.865f,   -3.91f,    -1.955f,   0.0f,      1.955f,    -7.82f,    -5.865f,   -3.91f,   -1.955f}}},
    {"PietroAaron(1523)", "M", "Pietro Aaron", "Pietro Aaron's meantone is M", {"piet", "aaro", "mean"},
     FromA, {{0.0f,     17.108f,   -6.843f,   10.265f,   -13.686f,  3.422f,    20.529f,   -3.422f,   13.686f,   -10.265f,  6.843f,   -17.108f}}},
    {"ChristiaanHuygens(1661)", "M1", "Huygens", "Christiaan Huygens' temperament is M1", {"chri", "huyg"},
     FromA, {{0.0f,     16.129f,   -6.452f,   9.677f,    -12.903f,  3.226f,    19.355f,   -3.266f,   12.903f,   -9.677f,   6.452f,   -16.129f}}},
    {"GottfriedKeller(1707)", "M2", "Keller", "Gottfried Keller's temperament is M2", {"gott", "kell"},
     FromA, {{0.0f,     13.60798f, -5.44319f, 8.16479f,  -10.88638f,2.7216f,   16.32957f, -2.7216f,  10.88638f, -8.16479f, 5.44319f, -13.60798f}}},
    {"WerckmeisterIII(1691)", "W", "Werckmeister III", "Werckmeister III is W", {"werc"},
     FromC, {{0.0f,     -9.775f,   -7.82f,    -5.865f,   -9.775f,   -1.955f,   -11.73f,   -3.91f,    -7.82f,    -11.73f,   -3.91f,   -7.82f}}},
    {"Vallotti(1781)", "W1", "Vallotti", "Vallotti is W1, Vallotti-Young W2", {"vall"},
     FromA, {{0.0f,     5.865f,    -3.91f,    5.865f,    0.0f,      1.955f,    3.91f,     -1.955f,   7.82f,     -1.955f,   3.91f,    1.955f}}},
    {"Vallotti-Young(1799)", "W2", "Vallotti-Young", "", {},
     FromA, {{0.0f,     1.955f,    -3.91f,    5.865f,    -3.91f,    1.955f,    0.0f,      -1.955f,   3.91f,     -5.865f,   3.91f,    -1.955f}}},
    {"KirnbergerIII(1808)", "W3", "Kirnberger III", "Kirnberger III is W3", {"kirn"},
     FromA, {{0.0f,     6.35471f,  -1.46657f, 10.26471f, 0.48971f,  3.42157f,  4.39971f,  -3.42157f, 8.30971f,  -1.46529f, 6.84314f, 2.44471f}}},
}};
// clang-format on

// In key R the temperament's C falls on R: pitch class i takes degree (i − b − R) mod 12 of a row
// counted from base b, and the offsets are shifted so that A (class 9) is 0.
int selectTuning(int tuningIndex, int referencePitch, Temperament& temperament) {
    if (tuningIndex < 0 || tuningIndex >= static_cast<int>(TemperamentCount)) return -1;
    temperament.row = tuningIndex;
    temperament.key = referencePitch;
    const int b = Tunings[static_cast<std::size_t>(tuningIndex)].base;
    const int R = referencePitch % 12;  // -11..11, so i - b - R + 24 lies in 2..46
    const auto degreeOf = [b, R](int pitchClass) { return static_cast<std::size_t>((pitchClass - b - R + 24) % 12); };
    const auto& offsets = Tunings[static_cast<std::size_t>(tuningIndex)].offsets;
    const float a = offsets[degreeOf(9)];
    for (int i = 0; i < 12; ++i) temperament.offsets[static_cast<std::size_t>(i)] = offsets[degreeOf(i)] - a;
    return tuningIndex;
}
