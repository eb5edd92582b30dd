// Truncated products eight at a time, where each lies well inside 32 bits: there the conversion
// truncates toward zero exactly as truncateToInt32 does. Any other run goes one by one.
#include "synth/truncated_products.h"

#include <cstring>

#include "numeric/conversions.h"

#pragma GCC diagnostic ignored "-Wpsabi"  // the vectors stay within each unit's version

namespace {

// The same bits as another type of the same size (the page's C++ library has no std::bit_cast).
template <typename To, typename From>
[[gnu::always_inline]] inline To bitsAs(const From& from) {
    static_assert(sizeof(To) == sizeof(From));
    return __builtin_bit_cast(To, from);
}

constexpr std::size_t Width = 8;
using Lanes = double __attribute__((vector_size(Width * sizeof(double))));
using Words = std::uint64_t __attribute__((vector_size(Width * sizeof(double))));
using Ints = std::int32_t __attribute__((vector_size(Width * sizeof(std::int32_t))));
using Highs = std::int32_t __attribute__((vector_size(Width * sizeof(std::int32_t))));

using Longs = std::int64_t __attribute__((vector_size(Width * sizeof(std::int64_t))));

// Eight sums of the block's width.
template <typename Sum>
struct SumLanes;
template <>
struct SumLanes<std::int32_t> {
    using type = Ints;
};
template <>
struct SumLanes<std::int64_t> {
    using type = Longs;
};

constexpr std::int32_t LargestHighWord = 0x41d00000;  // of 2^30; a NaN's lies above it

// The gains of a run: one for each value, or one for all of them.
struct EachGain {
    const double* gains;
    [[gnu::always_inline]] Lanes lanes(std::size_t j) const {
        Lanes g;
        std::memcpy(&g, gains + j, sizeof g);
        return g;
    }
    double at(std::size_t j) const { return gains[j]; }
};
struct OneGain {
    double gain;
    Lanes all{gain, gain, gain, gain, gain, gain, gain, gain};  // every lane the gain itself, -0 as -0
    [[gnu::always_inline]] Lanes lanes(std::size_t) const { return all; }
    double at(std::size_t) const { return gain; }
};
static_assert(Width == 8);

// Whether every product of the run lies within 2^30 (its high word at most 2^30's): checked on
// the products themselves, eight at a time, before any is converted.
template <typename Gains, typename Sum>
[[gnu::always_inline]] inline bool addWithin(const Gains& gains, const double* wave, std::size_t count, Sum* dest) {
    const std::size_t whole = count / Width * Width;
    Highs beyond{};
    for (std::size_t j = 0; j < whole; j += Width) {
        Lanes w;
        std::memcpy(&w, wave + j, sizeof w);
        const Words bits = bitsAs<Words>(gains.lanes(j) * w);
        const Highs high = __builtin_convertvector((bits >> 32) & 0x7fffffff, Highs);
        beyond |= high > LargestHighWord;
    }
    std::int32_t any = 0;
    for (std::size_t l = 0; l < Width; ++l) any |= beyond[l];
    for (std::size_t j = whole; j < count; ++j) {
        const auto high = static_cast<std::int32_t>((bitsAs<std::uint64_t>(gains.at(j) * wave[j]) >> 32) & 0x7fffffff);
        any |= static_cast<std::int32_t>(high > LargestHighWord);
    }
    if (any != 0) return false;
    for (std::size_t j = 0; j < whole; j += Width) {
        Lanes w;
        std::memcpy(&w, wave + j, sizeof w);
        using Sums = typename SumLanes<Sum>::type;
        Sums sums;
        std::memcpy(&sums, dest + j, sizeof sums);
        sums += __builtin_convertvector(__builtin_convertvector(gains.lanes(j) * w, Ints), Sums);
        std::memcpy(dest + j, &sums, sizeof sums);
    }
    for (std::size_t j = whole; j < count; ++j) dest[j] += static_cast<std::int32_t>(gains.at(j) * wave[j]);
    return true;
}

template <typename Gains, typename Sum>
bool addPlain(const Gains& gains, const double* wave, std::size_t count, Sum* dest) {
    return addWithin(gains, wave, count, dest);
}

#ifdef VELKARESONYTH_VECTOR_UNITS
template <typename Gains, typename Sum>
VELKARESONYTH_AVX2 bool addAvx2(const Gains& gains, const double* wave, std::size_t count, Sum* dest) {
    return addWithin(gains, wave, count, dest);
}

template <typename Gains, typename Sum>
VELKARESONYTH_AVX512 bool addAvx512(const Gains& gains, const double* wave, std::size_t count, Sum* dest) {
    return addWithin(gains, wave, count, dest);
}
#endif

template <typename Gains, typename Sum>
void addProducts(VectorUnit unit, const Gains& gains, const double* wave, std::size_t count, Sum* dest) {
    bool added = false;
    switch (unit) {
#ifdef VELKARESONYTH_VECTOR_UNITS
    case VectorUnit::Avx512: added = addAvx512(gains, wave, count, dest); break;
    case VectorUnit::Avx2: added = addAvx2(gains, wave, count, dest); break;
#endif
    default: added = addPlain(gains, wave, count, dest); break;
    }
    if (added) return;
    for (std::size_t j = 0; j < count; ++j) dest[j] += truncateToInt32(gains.at(j) * wave[j]);
}

}  // namespace

void addTruncatedProducts(VectorUnit unit, const double* gains, const double* wave, std::size_t count, std::int32_t* dest) {
    addProducts(unit, EachGain{gains}, wave, count, dest);
}

void addTruncatedProducts(VectorUnit unit, const double* gains, const double* wave, std::size_t count, std::int64_t* dest) {
    addProducts(unit, EachGain{gains}, wave, count, dest);
}

void addTruncatedProducts(VectorUnit unit, double gain, const double* wave, std::size_t count, std::int32_t* dest) {
    addProducts(unit, OneGain{gain}, wave, count, dest);
}

void addTruncatedProducts(VectorUnit unit, double gain, const double* wave, std::size_t count, std::int64_t* dest) {
    addProducts(unit, OneGain{gain}, wave, count, dest);
}
