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

    // The gains at sample k, in the order of operations that the samples' last bits rely on.
    static double attackGain(double A, std::uint64_t k, std::uint32_t P) {
        return (A / static_cast<double>(AttackPeriods)) * (static_cast<double>(k + 1) / P);
    }
    double releaseGain(double A, std::uint64_t k) const {
        return A * (static_cast<double>(n - k) / (P * static_cast<double>(ReleasePeriods)));
    }
};

// A tone of partials: a linear rise over its attack from the note's start, held to the note's
// written end n, then a linear fall after it over its release, from the level the note had reached.
//  gain  A |     _________
//          |    /         \        attack from 0, release from n;
//        0 |___/___________\___    n + release samples in all
struct ToneEnvelope {
    std::uint64_t n;        // the note's written samples
    std::uint64_t attack;   // at least 1
    std::uint64_t release;  // at least 1

    std::uint64_t end() const { return n == 0 ? 0 : n + release; }
    // The gain at sample k below n, which depends on k alone, and at any sample before end().
    double heldGain(double A, std::uint64_t k) const {
        return k < attack ? A * (static_cast<double>(k + 1) / static_cast<double>(attack)) : A;
    }
    double gain(double A, std::uint64_t k) const {
        if (k < n) return heldGain(A, k);
        return heldGain(A, n - 1) * (static_cast<double>(n + release - k) / static_cast<double>(release));
    }
};
