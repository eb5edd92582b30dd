// Truncated sines: a value within a proven bound of the true sine decides the integer wherever
// the bound keeps it clear of whole numbers, and std::sin decides the rest.
#include "synth/sine_values.h"

#include <array>
#include <cmath>
#include <cstring>

#include "numeric/conversions.h"

// The vectors below pass only between functions of this file, all inlined into each unit's
// version: no vector crosses a call between code built for different units.
#pragma GCC diagnostic ignored "-Wpsabi"

namespace {

// The same bits as another type of the same size (the page's C++ library has no std::bit_cast).
template <typename To, typename From>
[[gnu::always_inline]] inline To bitsAs(const From& from) {
    static_assert(sizeof(To) == sizeof(From));
    return __builtin_bit_cast(To, from);
}

// π = Pi1 + Pi2 + Pi3 + 1.7e-31: Pi1 and Pi2 of 24 bits each, so that n · Pi1 and n · Pi2 are
// exact for every n below 2^29.
constexpr double Pi1 = 0x1.921fb4p+1;
constexpr double Pi2 = 0x1.4442d0p-23;
constexpr double Pi3 = 0x1.8469898cc5170p-47;
constexpr double InversePi = 0x1.45f306dc9c883p-2;
constexpr double Rounder = 0x1.8p52;  // x + Rounder − Rounder rounds x to a whole number below 2^51
constexpr double LargestArgument = 0x1p30;
constexpr std::int32_t LargestGainHighWord = 0x41300000;  // of 2^20
constexpr std::uint64_t Magnitude = ~(std::uint64_t{1} << 63);

constexpr double inverseFactorial(int n) {
    double factorial = 1.0;
    for (int i = 2; i <= n; ++i) factorial *= i;  // exact: every factorial up to 19! is a double
    return 1.0 / factorial;
}

// The Taylor series of sin to r^19.
constexpr std::array<double, 9> Taylor{-inverseFactorial(3), inverseFactorial(5),   -inverseFactorial(7),
                                       inverseFactorial(9),  -inverseFactorial(11), inverseFactorial(13),
                                       -inverseFactorial(15), inverseFactorial(17), -inverseFactorial(19)};

// For |x| ≤ 2^30, n = round(x / π) < 2^29 and r = x − nπ, sin x = (−1)^n sin r:
// - x − n·Pi1 is exact (n·Pi1 is, and the two lie within a factor 2 of each other), the next two
//   steps each round once by at most 2^-52 in r (|r| < 2), n·Pi3 by 2^-70, and the π left out
//   adds n · 1.7e-31 < 2^-70: r lies within 2^-51 of x − nπ;
// - n may be one off where x / π lies within 2^-23 of a half, so |r| ≤ π/2 + 2^-20, where the
//   series' remainder is below (π/2 + 2^-20)^21 / 21! < 2^-51, and Horner's scheme in r² with
//   nine steps rounds by less than 2^-48 in all;
// so the result lies within 2^-46 of sin x. Real is a double or a vector of them, Bits the
// unsigned words of the same size.
template <typename Real, typename Bits>
[[gnu::always_inline]] inline Real reducedSine(const Real& x) {
    const Real t = x * InversePi + Rounder;
    const Real n = t - Rounder;
    const Bits odd = bitsAs<Bits>(t) & 1;
    const Real r = ((x - n * Pi1) - n * Pi2) - n * Pi3;
    const Real r2 = r * r;
    Real p = r2 * Taylor[8] + Taylor[7];
    p = r2 * p + Taylor[6];
    p = r2 * p + Taylor[5];
    p = r2 * p + Taylor[4];
    p = r2 * p + Taylor[3];
    p = r2 * p + Taylor[2];
    p = r2 * p + Taylor[1];
    p = r2 * p + Taylor[0];
    const Real s = r + (r * r2) * p;
    return bitsAs<Real>(bitsAs<Bits>(s) ^ (odd << 63));
}

constexpr std::size_t Width = 8;
using Lanes = double __attribute__((vector_size(Width * sizeof(double))));
using Words = std::uint64_t __attribute__((vector_size(Width * sizeof(double))));
using Ints = std::int32_t __attribute__((vector_size(Width * sizeof(std::int32_t))));

[[gnu::always_inline]] inline Lanes magnitude(const Lanes& x) {
    return bitsAs<Lanes>(bitsAs<Words>(x) & Magnitude);
}

// With S the C library's sin (within 1 ulp, below 2^-52, of sin x) and s = reducedSine(x), g · S
// rounded lies within |g| (2^-46 + 2^-52) + 2 · 2^-53 · 2^21 < |g| · 2^-45 + 2^-31 of g · s
// rounded: where widening g · s by more than that on either side truncates alike, g · S
// truncates so too. The margin taken, |g| · 2^-39 + 2^-25, is 64 times that.
[[gnu::always_inline]] inline Ints decideLanes(double step, double first, const Lanes& gain, std::int32_t* out,
                                               std::int32_t* decided) {
    constexpr Lanes Offsets{0, 1, 2, 3, 4, 5, 6, 7};
    const Lanes x = step * (Offsets + first);
    const Lanes v = gain * reducedSine<Lanes, Words>(x);
    const Lanes margin = magnitude(gain) * 0x1p-39 + 0x1p-25;
    const Ints low = __builtin_convertvector(v - margin, Ints);
    const Ints high = __builtin_convertvector(v + margin, Ints);
    const Ints sure = low == high;
    std::memcpy(out, &low, sizeof low);
    std::memcpy(decided, &sure, sizeof sure);
    return sure;
}

// Eight values at a time into out and whether each is decided into decided, both with room for
// SineRun; the lanes past count compute from a gain of 0. Whether every value was decided.
[[gnu::always_inline]] inline bool decideSines(double step, std::uint64_t k0, std::size_t count, const double* gains,
                                               std::int32_t* out, std::int32_t* decided) {
    const double first = static_cast<double>(k0);  // k0 + j is then exact as k0 as a double plus j
    const std::size_t whole = count / Width * Width;
    Ints all = ~Ints{};
    Lanes gain;
    for (std::size_t j = 0; j < whole; j += Width) {
        std::memcpy(&gain, gains + j, sizeof gain);
        all &= decideLanes(step, first + static_cast<double>(j), gain, out + j, decided + j);
    }
    if (whole < count) {
        std::array<double, Width> rest{};
        std::memcpy(rest.data(), gains + whole, (count - whole) * sizeof(double));
        std::memcpy(&gain, rest.data(), sizeof gain);
        all &= decideLanes(step, first + static_cast<double>(whole), gain, out + whole, decided + whole);
    }
    std::array<std::int32_t, Width> lanes;
    std::memcpy(lanes.data(), &all, sizeof all);
    std::int32_t every = -1;
    for (const std::int32_t lane : lanes) every &= lane;
    return every != 0;
}

bool decideSinesPlain(double step, std::uint64_t k0, std::size_t count, const double* gains, std::int32_t* out,
                      std::int32_t* decided) {
    return decideSines(step, k0, count, gains, out, decided);
}

#ifdef VELKARESONYTH_VECTOR_UNITS
VELKARESONYTH_AVX2 bool decideSinesAvx2(double step, std::uint64_t k0, std::size_t count, const double* gains,
                                        std::int32_t* out, std::int32_t* decided) {
    return decideSines(step, k0, count, gains, out, decided);
}

VELKARESONYTH_AVX512 bool decideSinesAvx512(double step, std::uint64_t k0, std::size_t count, const double* gains,
                                            std::int32_t* out, std::int32_t* decided) {
    return decideSines(step, k0, count, gains, out, decided);
}
#endif

// Every argument of the run, and of the lanes past its end, within 2^30 and every gain within
// 2^20 (its high word at most 2^20's, which also leaves out every NaN): the bounds of the proof,
// and no conversion out of range.
bool withinBounds(double step, std::uint64_t k0, std::size_t count, const double* gains) {
    if (k0 >= (std::uint64_t{1} << 52) || !(std::fabs(step) * static_cast<double>(k0 + count + Width) <= LargestArgument)) {
        return false;
    }
    std::int32_t beyond = 0;
    for (std::size_t j = 0; j < count; ++j) {
        const auto high = static_cast<std::int32_t>((bitsAs<std::uint64_t>(gains[j]) >> 32) & 0x7fffffff);
        beyond |= static_cast<std::int32_t>(high > LargestGainHighWord);
    }
    return beyond == 0;
}

bool decidedOnUnit(VectorUnit unit, double step, std::uint64_t k0, std::size_t count, const double* gains,
                   std::int32_t* out, std::int32_t* decided) {
    switch (unit) {
#ifdef VELKARESONYTH_VECTOR_UNITS
    case VectorUnit::Avx512: return decideSinesAvx512(step, k0, count, gains, out, decided);
    case VectorUnit::Avx2: return decideSinesAvx2(step, k0, count, gains, out, decided);
#endif
    default: return decideSinesPlain(step, k0, count, gains, out, decided);
    }
}

}  // namespace

double nearSine(double x) { return reducedSine<double, std::uint64_t>(x); }

void truncatedSines(VectorUnit unit, double step, std::uint64_t k0, std::size_t count, const double* gains,
                    std::int32_t* out) {
    std::array<std::int32_t, SineRun> decided;
    const bool within = withinBounds(step, k0, count, gains);
    if (within && decidedOnUnit(unit, step, k0, count, gains, out, decided.data())) return;
    for (std::size_t j = 0; j < count; ++j) {
        if (within && decided[j] != 0) continue;
        out[j] = truncateToInt32(gains[j] * std::sin(step * static_cast<double>(k0 + j)));
    }
}
