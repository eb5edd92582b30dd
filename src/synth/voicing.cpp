// A-weighting built from its defining frequencies, and each note's amplitude weighted by it.
#include "synth/voicing.h"

#include <algorithm>
#include <cmath>

#include "synth/partials.h"

namespace {

// IEC 61672-1 places A-weighting's poles from four frequencies: the curve is 1/√2 of its value at
// 1 kHz at 10^1.5 and 10^3.9 Hz, and its two middle poles lie (3 ∓ √5) / 2 times 10^2.45 Hz.
struct PoleFrequencies {
    double f1, f2, f3, f4;
};

PoleFrequencies aWeightingPoles() {
    const double fr = 1000.0;
    const double fL = std::pow(10.0, 1.5);
    const double fH = std::pow(10.0, 3.9);
    const double fA = std::pow(10.0, 2.45);
    const double D = std::sqrt(0.5);
    const double b = (1.0 / (1.0 - D)) * (fr * fr + fL * fL * fH * fH / (fr * fr) - D * (fL * fL + fH * fH));
    const double c = fL * fL * fH * fH;
    const double root = std::sqrt(b * b - 4.0 * c);
    return {std::sqrt((-b - root) / 2.0), (3.0 - std::sqrt(5.0)) / 2.0 * fA, (3.0 + std::sqrt(5.0)) / 2.0 * fA,
            std::sqrt((-b + root) / 2.0)};
}

double unnormalised(double f, const PoleFrequencies& p) {
    const double f2 = f * f;
    return p.f4 * p.f4 * f2 * f2 /
           ((f2 + p.f1 * p.f1) * std::sqrt((f2 + p.f2 * p.f2) * (f2 + p.f3 * p.f3)) * (f2 + p.f4 * p.f4));
}

constexpr double LowestHeard = 20.0;     // Hz
constexpr double HighestHeard = 20000.0;

// The root of the sum of the squares of the sounding partials' levels, each weighted at its frequency.
double weightedLevel(const PlacedTone& tone) {
    const ToneTable table = toneTable(tone.tone);
    double levelSum = 0.0;
    for (const PartialRow& row : table.partials()) levelSum += std::fabs(row.level);
    double power = 0.0;
    for (std::size_t i = 0; i < std::min<std::size_t>(tone.partials, table.count); ++i) {
        const double heard = std::clamp(table.rows[i].h * tone.frequency, LowestHeard, HighestHeard);
        const double level = table.rows[i].level / levelSum * aWeighting(heard);
        power += level * level;
    }
    return std::sqrt(power);
}

bool sounds(const PlacedTone& tone) {
    return tone.frequency > 0.0 && std::isfinite(tone.frequency) && tone.partials > 0;
}

}  // namespace

double aWeighting(double frequency) {
    const PoleFrequencies poles = aWeightingPoles();
    return unnormalised(frequency, poles) / unnormalised(1000.0, poles);
}

void voiceEqualLoudness(std::span<PlacedTone> tones) {
    double lowest = 0.0;  // the least A-weighted level, whose note keeps its amplitude
    for (const PlacedTone& tone : tones) {
        if (!sounds(tone)) continue;
        const double level = weightedLevel(tone);
        if (level > 0.0) lowest = lowest == 0.0 ? level : std::min(lowest, level);
    }
    for (PlacedTone& tone : tones) {
        if (sounds(tone) && weightedLevel(tone) > 0.0) tone.amplitude *= lowest / weightedLevel(tone);
    }
}
