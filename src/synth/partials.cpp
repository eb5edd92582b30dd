// The tones' tables, the partials that sound, and what their recurrences take from cos and exp.
#include "synth/partials.h"

#include <algorithm>
#include <cmath>

namespace {

// Turns a tone and a pitch into the coefficients that a run of samples is summed from. toneTable
// gives the raw levels and times, partialShape normalises one row and fits its decay to the pitch,
// and partialMotion reduces that to a few numbers per partial. partialSetup chains these for a
// placed note, and partialSums hands the result to the overload that takes a setup. Nothing is
// kept between calls: the table is rebuilt each time.
static_assert(OrganPartials.size() <= MaxPartials && HarpsichordPartialCount <= MaxPartials);

PartialMotion partialMotion(const PartialShape& shape, double step, int sampleRate) {
    PartialMotion m{};
    m.theta = shape.h * step;
    m.amplitude = shape.amplitude;
    m.tau = shape.tau;
    m.r1 = 1.0;
    double rFar = 1.0;
    // A τ of 0 means sustained, so both factors stay 1; dividing by it would make exp return 0 and
    // silence the partial.
    if (m.tau > 0.0) {
        const double rate = sampleRate;
        m.r1 = std::exp(-(1.0 / rate) / m.tau);
        rFar = std::exp(-(static_cast<double>(PartialChains) / rate) / m.tau);
    }
    // x(k) = r1^k · sin(kθ) satisfies x(k+1) = c1 · x(k) − q1 · x(k−1); cFar and qFar give the
    // same relation between samples PartialChains apart.
    m.c1 = 2.0 * m.r1 * std::cos(m.theta);
    m.q1 = m.r1 * m.r1;
    m.cFar = 2.0 * rFar * std::cos(static_cast<double>(PartialChains) * m.theta);
    m.qFar = rFar * rFar;
    return m;
}

}  // namespace

double harpsichordDecayReferenceHz() { return 440.0 * std::exp2(-9.0 / 12.0); }

ToneTable toneTable(Tone tone) {
    ToneTable table;
    switch (tone) {
    case Tone::Sine:
        table.rows[0] = {1, 1.0};
        table.count = 1;
        break;
    case Tone::Organ:
        std::copy(OrganPartials.begin(), OrganPartials.end(), table.rows.begin());
        table.count = OrganPartials.size();
        table.attackMs = OrganAttackMs;
        table.releaseMs = OrganReleaseMs;
        break;
    case Tone::Harpsichord:
        for (std::size_t i = 0; i < HarpsichordPartialCount; ++i) {
            const int h = static_cast<int>(i + 1);
            // sin(h π / 7), exactly 0 where h π / 7 is a whole number of half turns
            const int halfTurns = h % (2 * PluckedAtOneIn);
            // For h = 10, sin(10π/7) ≈ −0.975 gives a level of about −0.097; h = 7 and 14 give
            // exactly 0.
            const double force = halfTurns % PluckedAtOneIn == 0
                                     ? 0.0
                                     : std::sin(3.141592653589793 * halfTurns / PluckedAtOneIn);
            table.rows[i] = {static_cast<double>(h), force / h};
        }
        table.count = HarpsichordPartialCount;
        table.decaySeconds = HarpsichordDecaySeconds;
        table.decayReferenceHz = harpsichordDecayReferenceHz();
        table.attackMs = HarpsichordAttackMs;
        table.releaseMs = HarpsichordReleaseMs;
        break;
    }
    return table;
}

std::uint64_t attackSamples(Tone tone, int sampleRate) { return samplesBefore(toneTable(tone).attackMs, sampleRate); }

std::uint64_t releaseSamples(Tone tone, int sampleRate) { return samplesBefore(toneTable(tone).releaseMs, sampleRate); }

PartialShape partialShape(const ToneTable& table, std::size_t i, double frequency) {
    double levelSum = 0.0;
    // The sum spans the whole table, even partials too high to sound, so dropping those leaves the
    // others' levels unchanged: the organ's sizes add to 2.7, its fundamental getting about 0.37.
    for (const PartialRow& row : table.partials()) levelSum += std::fabs(row.level);
    const PartialRow& row = table.rows[i];
    // τ_h: the table's time, scaled as 1 / √(h F)
    const bool decays = table.decaySeconds > 0.0 && frequency > 0.0;
    // At the reference pitch the harpsichord's h = 4 gets 1.2 · √(1/4) = 0.6 s.
    const double tau = decays ? table.decaySeconds * std::sqrt(table.decayReferenceHz / (row.h * frequency)) : 0.0;
    return {row.h, row.level / levelSum, tau};
}

std::uint32_t partialsBelowHalfRate(Tone tone, double frequency, int sampleRate) {
    if (tone == Tone::Sine) return 1;
    const double half = sampleRate / 2.0;
    std::uint32_t below = 0;
    const ToneTable table = toneTable(tone);
    for (const PartialRow& row : table.partials()) {
        // Stopping at the first miss relies on rows in rising h. Organ at 3000 Hz and a rate of
        // 44100: 7 · 3000 is below 22050, 8 · 3000 is not, so 7.
        if (!(row.h * frequency < half)) break;
        ++below;
    }
    return below;
}

PartialSetup partialSetup(const PlacedTone& tone) {
    PartialSetup setup;
    const ToneTable table = toneTable(tone.tone);
    setup.count = std::min<std::size_t>(tone.partials, table.count);
    setup.sampleRate = tone.sampleRate;
    const double step = stepOf(tone);
    for (std::size_t i = 0; i < setup.count; ++i) {
        setup.motions[i] = partialMotion(partialShape(table, i, tone.frequency), step, tone.sampleRate);
    }
    return setup;
}

void partialSums(const PlacedTone& tone, std::uint64_t k0, std::size_t count, double* S) {
    partialSums(partialSetup(tone), k0, count, S, VectorUnit::Plain);
}
