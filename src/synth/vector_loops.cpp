// The renderer's simple loops, written once and built for each vector unit.
#include "synth/vector_loops.h"

#include <algorithm>

namespace {

// The body is forced inline into a wrapper for each unit, so the compiler builds it with that
// wrapper's instruction set. No draw or base is range-checked, and a count of zero writes nothing.
template <typename Sample>
[[gnu::always_inline]] inline void floorRunOf(const int* draws, const std::int32_t* bases, std::size_t count,
                                              Sample* out) {
    for (std::size_t t = 0; t < count; ++t) {
        // The unsigned cast keeps the remainder in 0 to 4 even for a negative draw, where a signed
        // one could be negative: a draw of -1 becomes 4294967295 and gives 0.
        const std::int32_t w = static_cast<std::int32_t>(static_cast<std::uint32_t>(draws[t]) % 5) + bases[t];
        // Adding the comparison as 0 or 1 needs no branch. Draw 7 with base -4 gives w = -2 and
        // stores -1; with base 1 it gives 3 and stores 3.
        out[t] = static_cast<Sample>(w + (w < 0));
    }
}

template <typename Sum>
[[gnu::always_inline]] inline std::uint32_t storeSaturatedOf(const Sum* sums, std::size_t count, std::int16_t* samples) {
    std::uint32_t saturated = 0;
    for (std::size_t j = 0; j < count; ++j) {
        // The type is named because the limits are int literals, which would clash with 64-bit
        // sums in deduction.
        const Sum stored = std::clamp<Sum>(sums[j], -32768, 32767);
        // Compared at full width, before narrowing: 40000 becomes 32767 and counts, while a sum of
        // exactly 32767 does not.
        saturated += static_cast<std::uint32_t>(stored != sums[j]);
        samples[j] = static_cast<std::int16_t>(stored);
    }
    return saturated;
}

// Each value is widened before it is added, and dest keeps what it held. Starting from zero, a
// 32-bit sum can take 65536 such additions without overflow.
template <typename Sum>
[[gnu::always_inline]] inline void addValuesOf(const std::int16_t* values, std::size_t count, Sum* dest) {
    for (std::size_t j = 0; j < count; ++j) dest[j] += values[j];
}

// Each loop's three versions and the choice among them.
#ifdef VELKARESONYTH_VECTOR_UNITS
#define VELKARESONYTH_ON_UNITS(name, body)                                         \
    template <typename... A> auto name##Plain(A... a) { return body(a...); }         \
    template <typename... A> VELKARESONYTH_AVX2 auto name##Avx2(A... a) { return body(a...); } \
    template <typename... A> VELKARESONYTH_AVX512 auto name##Avx512(A... a) { return body(a...); } \
    template <typename... A> auto name(VectorUnit unit, A... a) {                   \
        switch (unit) {                                                              \
        case VectorUnit::Avx512: return name##Avx512(a...);                          \
        case VectorUnit::Avx2: return name##Avx2(a...);                              \
        default: return name##Plain(a...);                                           \
        }                                                                            \
    }
#else
#define VELKARESONYTH_ON_UNITS(name, body) \
    template <typename... A> auto name(VectorUnit, A... a) { return body(a...); }
#endif

// The arguments are pointers and a count, passed by value, and the element type is deduced from
// them. The caller must choose a unit the processor has, since the switch does not check.
VELKARESONYTH_ON_UNITS(floorRunOn, floorRunOf)
VELKARESONYTH_ON_UNITS(storeSaturatedOn, storeSaturatedOf)
VELKARESONYTH_ON_UNITS(addValuesOn, addValuesOf)

}  // namespace

void floorRun(VectorUnit unit, const int* draws, const std::int32_t* bases, std::size_t count, std::int16_t* out) {
    floorRunOn(unit, draws, bases, count, out);
}
void floorRun(VectorUnit unit, const int* draws, const std::int32_t* bases, std::size_t count, std::int32_t* out) {
    floorRunOn(unit, draws, bases, count, out);
}
void floorRun(VectorUnit unit, const int* draws, const std::int32_t* bases, std::size_t count, std::int64_t* out) {
    floorRunOn(unit, draws, bases, count, out);
}

std::uint32_t storeSaturated(VectorUnit unit, const std::int32_t* sums, std::size_t count, std::int16_t* samples) {
    return storeSaturatedOn(unit, sums, count, samples);
}
std::uint32_t storeSaturated(VectorUnit unit, const std::int64_t* sums, std::size_t count, std::int16_t* samples) {
    return storeSaturatedOn(unit, sums, count, samples);
}

void addValues(VectorUnit unit, const std::int16_t* values, std::size_t count, std::int32_t* dest) {
    addValuesOn(unit, values, count, dest);
}
void addValues(VectorUnit unit, const std::int16_t* values, std::size_t count, std::int64_t* dest) {
    addValuesOn(unit, values, count, dest);
}
