// Which partials of two notes nearly coincide, how fast they beat and how strongly.
#include <algorithm>
#include <cmath>

#include "analysis/intervals.h"
#include "synth/partials.h"

namespace {

// The size of partial i's part of the note's peak amplitude after the note has sounded for seconds.
double partialAmplitude(const ToneTable& table, std::size_t i, const PlacedTone& note, double seconds) {
    const PartialShape shape = partialShape(table, i, note.frequency);
    const double size = std::fabs(shape.amplitude);
    if (shape.tau == 0.0) return size;
    return size * std::exp(-seconds / shape.tau);
}

// Cents from q·f2 up to p·f1.
double centsApart(double pf1, double qf2) { return 1200.0 * std::log2(pf1 / qf2); }

}  // namespace

Beat coincidentPartials(const PlacedTone& lower, const PlacedTone& upper, double lowerSecondsSounding,
                        double upperSecondsSounding) {
    const ToneTable table = toneTable(lower.tone);
    const std::size_t lowerPartials = std::min<std::size_t>(lower.partials, table.count);
    const std::size_t upperPartials = std::min<std::size_t>(upper.partials, table.count);
    Beat beat;
    beat.kind = lower.tone == Tone::Sine ? BeatKind::SinesApart : BeatKind::PartialsApart;
    // A quarter tone as a ratio, a little wider, to pass over the pairs far apart before the cents are taken.
    const double widest = std::exp2(NearlyCoincidentCents / 1200.0) * 1.000001;
    for (std::size_t i = 0; i < lowerPartials; ++i) {
        const double pf1 = table.rows[i].h * lower.frequency;
        double nearest = NearlyCoincidentCents;
        for (std::size_t j = 0; j < upperPartials; ++j) {
            const double qf2 = table.rows[j].h * upper.frequency;
            if (!(pf1 < qf2 * widest && qf2 < pf1 * widest)) continue;
            const double apart = std::fabs(centsApart(pf1, qf2));
            if (!(apart < nearest)) continue;
            nearest = apart;
            beat.hz = std::fabs(pf1 - qf2);
            beat.kind = beat.hz < StillBelowHz ? BeatKind::Still : BeatKind::Beats;
            beat.p = static_cast<std::uint32_t>(table.rows[i].h);
            beat.q = static_cast<std::uint32_t>(table.rows[j].h);
            beat.strength = std::min(partialAmplitude(table, i, lower, lowerSecondsSounding),
                                     partialAmplitude(table, j, upper, upperSecondsSounding));
        }
        if (nearest < NearlyCoincidentCents) break;  // the lowest pair that meets
    }
    return beat;
}
