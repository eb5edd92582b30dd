// Conversions of doubles to integers and of sums to 16-bit samples, defined for every input.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

// Truncates toward zero; NaN gives 0 and values beyond the range saturate.
inline std::int32_t truncateToInt32(double x) {
    if (std::isnan(x)) return 0;
    if (x >= 2147483647.0) return std::numeric_limits<std::int32_t>::max();
    if (x <= -2147483648.0) return std::numeric_limits<std::int32_t>::min();
    return static_cast<std::int32_t>(x);
}

// Truncates toward zero; NaN and negatives give 0, values beyond the range saturate.
inline std::uint32_t truncateToUint32(double x) {
    if (!(x > 0.0)) return 0;
    if (x >= 4294967295.0) return std::numeric_limits<std::uint32_t>::max();
    return static_cast<std::uint32_t>(x);
}

// A true sum stored as a 16-bit sample: beyond the range it saturates, it never wraps.
inline std::int16_t saturateToInt16(std::int64_t sum) {
    return static_cast<std::int16_t>(std::clamp<std::int64_t>(sum, -32768, 32767));
}

// The 64 bits of a double, for comparing values bit for bit.
inline std::uint64_t bitsOfDouble(double x) {
    static_assert(sizeof(double) == sizeof(std::uint64_t));
    std::uint64_t bits = 0;
    std::memcpy(&bits, &x, sizeof bits);
    return bits;
}
