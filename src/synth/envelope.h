// A note's envelope: a linear attack over 8 periods, the sustain, a linear release over 4.
#pragma once

#include <algorithm>
#include <cstdint>

//  gain  A |     ______________
//          |    /              \        attack 8P, sustain, release 4P;
//        0 |___/________________\___    every range clipped to the note's n samples
inline constexpr std::uint32_t AttackPeriods = 8;
inline constexpr std::uint32_t ReleasePeriods = 4;

struct Envelope {
    std::uint64_t n;  // the note's samples
    std::uint32_t P;  // its period in whole samples; 0: full amplitude throughout

    std::uint64_t attackEnd() const { return std::min<std::uint64_t>(std::uint64_t{AttackPeriods} * P, n); }
    std::uint64_t releaseStart() const {
        const std::uint64_t release = std::uint64_t{ReleasePeriods} * P;
        return n >= release ? n - release : 0;
    }
    // Samples before the release that the attack or the sustain gives, from k = 0.
    std::uint64_t valuesBeforeRelease() const { return std::max(attackEnd(), releaseStart()); }

    // The gains at sample k, in the order of operations that the samples' last bits rely on; k as
    // a double (exact below 2^53) gives the same.
    static double attackGain(double A, std::uint64_t k, std::uint32_t P) {
        return attackGainAt(A, static_cast<double>(k), P);
    }
    double releaseGain(double A, std::uint64_t k) const { return releaseGainAt(A, static_cast<double>(k)); }
    static double attackGainAt(double A, double k, std::uint32_t P) {
        return (A / static_cast<double>(AttackPeriods)) * ((k + 1.0) / P);
    }
    double releaseGainAt(double A, double k) const {
        return A * ((static_cast<double>(n) - k) / (P * static_cast<double>(ReleasePeriods)));
    }
};
