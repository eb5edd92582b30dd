// The renderer's faster ways give the plain bytes: the cheap sine within its proven bound, the
// truncated sines as the formula with the C library's sin gives them, and whole pieces on every
// vector unit the processor has, on one thread and several.
#include <algorithm>
#include <cmath>
#include <limits>
#include <random>
#include <vector>

#include "numeric/conversions.h"
#include "render_support.h"
#include "synth/floor.h"
#include "synth/sine_values.h"

namespace {

std::vector<VectorUnit> availableUnits() {
    std::vector<VectorUnit> units;
    for (const VectorUnit unit : VectorUnits) {
        if (hasVectorUnit(unit)) units.push_back(unit);
    }
    return units;
}

// The bound the sine's proof claims, 2^-46, against the C library's sin, which lies within 1 ulp
// (2^-53 near 1) of the true value: over arguments from 0 to 2^30 of both signs, the halves and
// the quarters of π where the reduction changes its multiple, and the arguments of notes.
TEST(NearSine, WithinItsBoundUpToTwoToTheThirty) {
    std::mt19937_64 random(33);
    double largest = 0.0;
    const auto check = [&largest](double x) {
        const double difference = std::fabs(nearSine(x) - std::sin(x));
        largest = std::max(largest, difference);
        ASSERT_LE(difference, 0x1p-46 + 0x1p-53) << std::hexfloat << x;
    };
    for (int i = 0; i < 2'000'000; ++i) {
        const double magnitude = std::ldexp(std::uniform_real_distribution<double>(1.0, 2.0)(random),
                                            static_cast<int>(random() % 82) - 52);  // 2^-52 to 2^30
        check(random() % 2 == 0 ? magnitude : -magnitude);
    }
    for (double n = 0; n < 3e8; n = n * 1.7 + 1) {  // up to 2^30 / π
        for (const double part : {0.5, 1.0, 0.25}) {
            const double x = n * 3.141592653589793 + part * 3.141592653589793;
            for (const double near : {std::nextafter(x, 0.0), x, std::nextafter(x, 2e9)}) check(near);
        }
    }
    for (const double hz : {8.175798915643707, 440.0, 1975.533205024496, 4186.009044809578}) {
        const double step = (hz * 6.283185307179586) * (1.0 / 4000.0);
        for (std::uint64_t k = 0; step * static_cast<double>(k) <= 0x1p30; k = k * 3 + 7) check(step * static_cast<double>(k));
    }
    std::printf("largest difference from sin: %a\n", largest);
}

// Runs of every length from 0 to SineRun, from every kind of first sample, with gains of the
// envelopes and gains at and past the bounds, on every unit: each value what the formula gives.
TEST(TruncatedSines, TheFormulasIntegersOnEveryUnit) {
    struct Case {
        const char* name;
        double step;
        std::uint64_t k0;
        double gain;  // of the first value; each next one a little smaller
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    const Case cases[] = {
        {"A4 at 4000 from the start", 0.6911503837897545, 0, 10000.0},
        {"a low note an hour in", 0.012842343963735, 14'000'000, 9999.5},
        {"above half the rate", 7.5, 1000, 10000.0},
        {"a step of π: values near 0", 3.141592653589793, 0, 10000.0},
        {"a quarter turn a sample: values near ±10000", 1.5707963267948966, 0, 10000.0},
        {"arguments past 2^30", 0.7, (1ull << 30) + 5, 10000.0},
        {"first samples past 2^52", 0.7, (1ull << 52) + 3, 10000.0},
        {"a negative gain", 0.3, 77, -8000.0},
        {"gains of 2^20 and past", 0.3, 5, 1048577.0},
        {"a gain of 3, crossing whole numbers often", 0.001, 0, 3.0},
        {"a NaN step", nan, 0, 10000.0},
        {"an infinite step", inf, 0, 10000.0},
        {"a NaN gain", 0.3, 0, nan},
        {"an infinite gain", 0.3, 0, inf},
    };
    for (const VectorUnit unit : availableUnits()) {
        for (const Case& c : cases) {
            for (std::size_t count = 0; count <= SineRun; count += count < 20 ? 1 : 37) {
                SCOPED_TRACE(testing::Message() << c.name << ", unit " << static_cast<int>(unit) << ", " << count);
                std::vector<double> gains(count);
                for (std::size_t j = 0; j < count; ++j) gains[j] = c.gain * (1.0 - static_cast<double>(j) * 1e-3);
                std::vector<std::int32_t> out(SineRun);
                truncatedSines(unit, c.step, c.k0, count, gains.data(), out.data());
                for (std::size_t j = 0; j < count; ++j) {
                    ASSERT_EQ(out[j], truncateToInt32(gains[j] * std::sin(c.step * static_cast<double>(c.k0 + j))))
                        << "value " << j;
                }
            }
        }
    }
}

// Gains that put g · sin(x) on a whole number, or an ulp either side of one: where the cheap sine
// differs from the C library's in its last bit, only the C library's decides.
TEST(TruncatedSines, ValuesOnWholeNumbersOnEveryUnit) {
    const double step = 0.37;
    const std::uint64_t k0 = 1000;
    for (const VectorUnit unit : availableUnits()) {
        for (const double toward : {-1.0, 0.0, 1.0}) {
            SCOPED_TRACE(testing::Message() << "unit " << static_cast<int>(unit) << ", toward " << toward);
            std::vector<double> gains(SineRun);
            for (std::size_t j = 0; j < SineRun; ++j) {
                const double g = static_cast<double>(1 + j % 5) / std::sin(step * static_cast<double>(k0 + j));
                gains[j] = toward == 0.0 ? g : std::nextafter(g, toward * HUGE_VAL);
            }
            std::vector<std::int32_t> out(SineRun);
            truncatedSines(unit, step, k0, SineRun, gains.data(), out.data());
            for (std::size_t j = 0; j < SineRun; ++j) {
                ASSERT_EQ(out[j], truncateToInt32(gains[j] * std::sin(step * static_cast<double>(k0 + j)))) << "value " << j;
            }
        }
    }
}

// The floor on every unit, at rates whose hum repeats in a whole number of samples and not, from
// the start and from deep into a long piece: the plain code's samples.
TEST(VectorUnits, TheFloorOnEveryUnit) {
    for (const int rate : {4000, 44100, 48000, 7919}) {
        const FloorTable table = buildFloorTable(rate);
        for (const std::uint64_t first : {0ull, 2'000'000'003ull}) {
            SCOPED_TRACE(testing::Message() << rate << " Hz from " << first);
            NoiseStream plainNoise = seedNoiseDraws(9);
            std::vector<std::int32_t> plain(300'000);
            fillFloorSamples(table, plainNoise, plain.data(), first, plain.size());
            for (const VectorUnit unit : availableUnits()) {
                NoiseStream noise = seedNoiseDraws(9);
                std::vector<std::int16_t> samples(plain.size());
                fillFloorSamples(table, noise, samples.data(), first, samples.size(), unit);
                std::vector<std::int64_t> sums(plain.size());
                NoiseStream again = seedNoiseDraws(9);
                fillFloorSamples(table, again, sums.data(), first, sums.size(), unit);
                EXPECT_TRUE(std::equal(plain.begin(), plain.end(), samples.begin())) << "unit " << static_cast<int>(unit);
                EXPECT_TRUE(std::equal(plain.begin(), plain.end(), sums.begin())) << "unit " << static_cast<int>(unit);
            }
        }
    }
}

// Whole pieces on every unit and on one thread or several: the bytes of the plain code on one.
TEST(VectorUnits, EveryUnitGivesThePlainBytes) {
    struct Case {
        const char* name;
        std::string notes;
        SoundSettings sound;
    };
    std::string scale;
    for (int i = 0; i < 300; ++i) {
        scale += std::to_string(i * 97) + " " + (i % 3 == 0 ? "-" : "") + std::to_string(1 + i * 7 % 127) + " " +
                 std::to_string(1 + i * 131 % 3000) + "\n";
    }
    const Case cases[] = {
        {"sine at 4000, both channels, every pitch", scale, {}},
        {"sine at 96000, notes shared and alone", "0 60 3000\n10 60 2000\n400 -61.5 2500\n2000 6950 20\n", {96000}},
        {"organ at 48000", "0 36 2000\n0 60 1500\n700 -67 1000\n", {48000, Tone::Organ}},
        {"harpsichord at 44100", "0 28 3000\n100 -52 50\n300 88 2000\n", {44100, Tone::Harpsichord}},
        {"harpsichord at 8000, long enough for the upper partials to fall silent", "0 40 40000\n10 47 39000\n",
         {8000, Tone::Harpsichord}},
    };
    std::vector<std::pair<const char*, NoteList>> lists;
    for (const Case& c : cases) lists.emplace_back(c.name, readNoteText(c.notes).list);
    NoteList wide;  // sums past 32 bits, most of them saturated
    wide.notes.assign(220000, NoteEvent{0, 69.0f, 30, 0});
    wide.endTime = 30;
    lists.emplace_back("sums past 32 bits", wide);
    for (std::size_t i = 0; i < lists.size(); ++i) {
        const auto& [name, list] = lists[i];
        const SoundSettings sound = i < std::size(cases) ? cases[i].sound : SoundSettings{};
        SCOPED_TRACE(name);
        const RenderedPiece plain = renderedPiece(list, PitchRules{}, 5, sound);
        for (const VectorUnit unit : availableUnits()) {
            for (const int threads : {1, 4}) {
                SCOPED_TRACE(testing::Message() << "unit " << static_cast<int>(unit) << ", " << threads << " threads");
                const RenderedPiece piece = renderedPiece(list, PitchRules{}, 5, sound, {threads, unit});
                EXPECT_TRUE(piece.channels == plain.channels);
                EXPECT_EQ(piece.clipped, plain.clipped);
            }
        }
    }
}

}  // namespace
