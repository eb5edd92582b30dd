// The tones' tables, the partials that sound, and their sums by a recurrence restarted from sin
// and exp.
#include "synth/partials.h"

#include <algorithm>
#include <cmath>

namespace {

static_assert(OrganPartials.size() <= MaxPartials && HarpsichordPartialCount <= MaxPartials);

// y(k + 16) follows from y(k) and y(k − 16): sixteen chains side by side, enough for the vector
// unit to work on some while the others wait for their last step.
constexpr std::size_t Chains = 16;

// A partial that has died away below this part of its level adds nothing more.
constexpr double Silent = 1e-30;

// One partial as y(k) = a · r^k · sin(θk), r = exp(−1 / (τ_h · rate)):
//   y(k + d) = 2 r^d cos dθ · y(k) − r^2d · y(k − d), for d = 1 and for d = Chains.
struct PartialMotion {
    double theta;        // radians per sample, h · step
    double amplitude;    // the normalised level
    double tau;          // τ_h in seconds; 0: sustained
    double r1;           // the decay from one sample to the next
    double c1, q1;       // from one sample to the next
    double cFar, qFar;   // from one sample to the one Chains on
};

PartialMotion partialMotion(const PartialShape& shape, double step, int sampleRate) {
    PartialMotion m{};
    m.theta = shape.h * step;
    m.amplitude = shape.amplitude;
    m.tau = shape.tau;
    m.r1 = 1.0;
    double rFar = 1.0;
    if (m.tau > 0.0) {
        const double rate = sampleRate;
        m.r1 = std::exp(-(1.0 / rate) / m.tau);
        rFar = std::exp(-(static_cast<double>(Chains) / rate) / m.tau);
    }
    m.c1 = 2.0 * m.r1 * std::cos(m.theta);
    m.q1 = m.r1 * m.r1;
    m.cFar = 2.0 * rFar * std::cos(static_cast<double>(Chains) * m.theta);
    m.qFar = rFar * rFar;
    return m;
}

// The partial's y(s + j) for j below length, added into acc: the first two from the C library's
// sin and exp, the first 2 · Chains from one to the next, the rest chain by chain.
void addPartial(const PartialMotion& m, std::uint64_t s, std::size_t length, int sampleRate, double* acc) {
    const double k = static_cast<double>(s);
    if (m.amplitude == 0.0) return;
    double size = m.amplitude;
    if (m.tau > 0.0) size *= std::exp(-(k / static_cast<double>(sampleRate)) / m.tau);
    if (std::fabs(size) < Silent * std::fabs(m.amplitude)) return;
    std::array<double, RestartSamples> y;
    y[0] = size * std::sin(m.theta * k);
    y[1] = size * m.r1 * std::sin(m.theta * (k + 1.0));
    const std::size_t warm = std::min(length, 2 * Chains);
    for (std::size_t j = 2; j < warm; ++j) y[j] = m.c1 * y[j - 1] - m.q1 * y[j - 2];
    for (std::size_t j = 0; j < warm; ++j) acc[j] += y[j];
    if (m.tau > 0.0) {
        for (std::size_t j = 2 * Chains; j < length; ++j) {
            y[j] = m.cFar * y[j - Chains] - m.qFar * y[j - 2 * Chains];
            acc[j] += y[j];
        }
    } else {  // sustained: qFar is 1
        for (std::size_t j = 2 * Chains; j < length; ++j) {
            y[j] = m.cFar * y[j - Chains] - y[j - 2 * Chains];
            acc[j] += y[j];
        }
    }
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
    for (const PartialRow& row : table.partials()) levelSum += std::fabs(row.level);
    const PartialRow& row = table.rows[i];
    // τ_h: the table's time, scaled as 1 / √(h F)
    const bool decays = table.decaySeconds > 0.0 && frequency > 0.0;
    const double tau = decays ? table.decaySeconds * std::sqrt(table.decayReferenceHz / (row.h * frequency)) : 0.0;
    return {row.h, row.level / levelSum, tau};
}

std::uint32_t partialsBelowHalfRate(Tone tone, double frequency, int sampleRate) {
    if (tone == Tone::Sine) return 1;
    const double half = sampleRate / 2.0;
    std::uint32_t below = 0;
    const ToneTable table = toneTable(tone);
    for (const PartialRow& row : table.partials()) {
        if (!(row.h * frequency < half)) break;
        ++below;
    }
    return below;
}

void partialSums(const PlacedTone& tone, std::uint64_t k0, std::size_t count, double* S) {
    std::fill_n(S, count, 0.0);
    const ToneTable table = toneTable(tone.tone);
    const std::size_t sounding = std::min<std::size_t>(tone.partials, table.count);
    std::array<PartialMotion, MaxPartials> motions;
    for (std::size_t i = 0; i < sounding; ++i) {
        motions[i] = partialMotion(partialShape(table, i, tone.frequency), tone.step, tone.sampleRate);
    }
    const std::uint64_t end = k0 + count;
    for (std::uint64_t s = k0 / RestartSamples * RestartSamples; s < end; s += RestartSamples) {
        const auto length = static_cast<std::size_t>(std::min(RestartSamples, end - s));
        std::array<double, RestartSamples> acc{};
        for (std::size_t i = 0; i < sounding; ++i) addPartial(motions[i], s, length, tone.sampleRate, acc.data());
        const std::uint64_t from = std::max(s, k0);
        std::copy(acc.begin() + static_cast<std::ptrdiff_t>(from - s), acc.begin() + static_cast<std::ptrdiff_t>(length),
                  S + (from - k0));
    }
}
