// The table of just intervals and the one nearest to a size.
#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <numeric>

#include "analysis/intervals.h"

namespace {

struct JustRow {
    JustRatio ratio;
    IntervalKind kind;
};

// Small-number ratios from the unison to the octave, ascending.
constexpr std::array<JustRow, 13> JustTable{{
    {{1, 1}, IntervalKind::Other},         // unison
    {{16, 15}, IntervalKind::Other},       // minor second
    {{9, 8}, IntervalKind::Other},         // major second
    {{6, 5}, IntervalKind::MinorThird},
    {{5, 4}, IntervalKind::MajorThird},
    {{4, 3}, IntervalKind::Other},         // fourth
    {{45, 32}, IntervalKind::Other},       // tritone
    {{3, 2}, IntervalKind::Fifth},
    {{8, 5}, IntervalKind::Sixth},         // minor sixth
    {{5, 3}, IntervalKind::Sixth},         // major sixth
    {{9, 5}, IntervalKind::Other},         // minor seventh
    {{15, 8}, IntervalKind::Other},        // major seventh
    {{2, 1}, IntervalKind::Other},         // octave
}};

constexpr double OctaveCents = 1200.0;

double ratioCents(const JustRatio& ratio) {
    return OctaveCents * (std::log2(static_cast<double>(ratio.a)) - std::log2(static_cast<double>(ratio.b)));
}

}  // namespace

// The nearest in cents is the one the size's ratio is the smallest factor away from.
NearestJust nearestJustInterval(double intervalCents) {
    const double octaves = std::isfinite(intervalCents) && intervalCents > 0.0 ? std::floor(intervalCents / OctaveCents) : 0.0;
    const auto o = static_cast<std::uint32_t>(std::min(octaves, 4294967295.0));
    const double within = std::exp2((intervalCents - OctaveCents * o) / OctaveCents);
    const JustRow* nearest = &JustTable[0];
    double nearestFactor = std::numeric_limits<double>::infinity();
    for (const JustRow& row : JustTable) {
        const double apart = within * static_cast<double>(row.ratio.b) / static_cast<double>(row.ratio.a);
        const double factor = apart < 1.0 ? 1.0 / apart : apart;
        if (factor < nearestFactor) {
            nearest = &row;
            nearestFactor = factor;
        }
    }
    return {nearest->ratio, o, ratioCents(nearest->ratio) + OctaveCents * o, nearest->kind};
}

std::optional<JustRatio> compoundRatio(const NearestJust& just) {
    std::uint64_t a = just.simple.a;
    std::uint64_t b = just.simple.b;
    for (std::uint32_t i = 0; i < just.octaves; ++i) {
        if (b % 2 == 0) {
            b /= 2;
        } else if (a <= std::numeric_limits<std::uint64_t>::max() / 2) {
            a *= 2;
        } else {
            return std::nullopt;
        }
    }
    const std::uint64_t common = std::gcd(a, b);
    return JustRatio{a / common, b / common};
}
