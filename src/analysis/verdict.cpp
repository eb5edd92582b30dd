// The verdict on a temperament for one piece: per kind of interval, how far from pure and how
// fast it beats, weighted by time.
#include <array>
#include <cmath>

#include "analysis/intervals.h"

namespace {

// A pair whose partials lie apart keeps hz at 0, which would pull the mean beat down if it were
// counted; a Still pair did meet and does count.
bool partialsMeet(const Beat& beat) { return beat.kind == BeatKind::Beats || beat.kind == BeatKind::Still; }

}  // namespace

void addToVerdict(VerdictSums& sums, const SpanReading& span) {
    const auto weight = static_cast<double>(span.endMs - span.startMs);
    for (const PairReading& pair : span.pairs) {
        // Other is also the value just past the end of sums, so it must be skipped before the kind
        // is used as an index.
        if (pair.just.kind == IntervalKind::Other) continue;
        KindSums& kind = sums[static_cast<std::size_t>(pair.just.kind)];
        kind.weight += weight;
        kind.deviation += weight * pair.deviation;
        // Absolute values keep wide and narrow from cancelling: +10 and -10 cents for equal times
        // average to a deviation of 0 but a distance of 10.
        kind.distance += weight * std::fabs(pair.deviation);
        if (!partialsMeet(pair.beat)) continue;
        kind.beatWeight += weight;
        kind.beatHz += weight * pair.beat.hz;
    }
}

std::vector<KindVerdict> verdictOf(std::span<const SpanReading> spans) {
    VerdictSums sums{};
    for (const SpanReading& span : spans) addToVerdict(sums, span);
    return verdictOf(sums);
}

std::vector<KindVerdict> verdictOf(const VerdictSums& sums) {
    std::vector<KindVerdict> verdict;
    for (std::size_t k = 0; k < sums.size(); ++k) {
        const KindSums& kind = sums[k];
        // A kind that never sounded gets no verdict, which also keeps the divisions below from
        // dividing by 0.
        if (kind.weight == 0.0) continue;
        std::optional<double> beat;
        if (kind.beatWeight > 0.0) beat = kind.beatHz / kind.beatWeight;
        verdict.push_back({static_cast<IntervalKind>(k), kind.deviation / kind.weight, kind.distance / kind.weight, beat});
    }
    return verdict;
}
