// The tones' tables, the partials that sound, and what their recurrences take from cos and exp.
#include "synth/partials.h"

#include <algorithm>
#include <cmath>

namespace {

static_assert(OrganPartials.size() <= MaxPartials && HarpsichordPartials.size() <= MaxPartials);

PartialMotion partialMotion(const PartialRow& row, double levelSum, double decaySeconds, double step, int sampleRate) {
    PartialMotion m{};
    m.theta = row.h * step;
    m.amplitude = row.level / levelSum;
    m.r1 = 1.0;
    double rFar = 1.0;
    if (decaySeconds > 0.0) {
        const double rate = sampleRate;
        m.tau = decaySeconds / std::sqrt(row.h);
        m.r1 = std::exp(-(1.0 / rate) / m.tau);
        rFar = std::exp(-(static_cast<double>(PartialChains) / rate) / m.tau);
    }
    m.c1 = 2.0 * m.r1 * std::cos(m.theta);
    m.q1 = m.r1 * m.r1;
    m.cFar = 2.0 * rFar * std::cos(static_cast<double>(PartialChains) * m.theta);
    m.qFar = rFar * rFar;
    return m;
}

}  // namespace

ToneTable toneTable(Tone tone) {
    switch (tone) {
    case Tone::Sine: return {SinePartials, 0.0};
    case Tone::Organ: return {OrganPartials, 0.0};
    case Tone::Harpsichord: return {HarpsichordPartials, HarpsichordDecaySeconds};
    }
    return {SinePartials, 0.0};
}

std::uint32_t partialsBelowHalfRate(Tone tone, double frequency, int sampleRate) {
    if (tone == Tone::Sine) return 1;
    const double half = sampleRate / 2.0;
    std::uint32_t below = 0;
    for (const PartialRow& row : toneTable(tone).rows) {
        if (!(row.h * frequency < half)) break;
        ++below;
    }
    return below;
}

PartialSetup partialSetup(const PlacedTone& tone) {
    PartialSetup setup;
    const ToneTable table = toneTable(tone.tone);
    setup.count = std::min<std::size_t>(tone.partials, table.rows.size());
    setup.sampleRate = tone.sampleRate;
    double levelSum = 0.0;
    for (const PartialRow& row : table.rows) levelSum += row.level;
    for (std::size_t i = 0; i < setup.count; ++i) {
        setup.motions[i] = partialMotion(table.rows[i], levelSum, table.decaySeconds, tone.step, tone.sampleRate);
    }
    return setup;
}

void partialSums(const PlacedTone& tone, std::uint64_t k0, std::size_t count, double* S) {
    partialSums(partialSetup(tone), k0, count, S, VectorUnit::Plain);
}
