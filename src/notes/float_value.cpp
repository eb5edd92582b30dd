// The float of a scanned number, correctly rounded: a quick path in double precision where it is
// exact, exact integer arithmetic elsewhere.
#include <algorithm>
#include <cstring>

#include "notes/exact_integer.h"
#include "notes/float_field.h"

namespace {

constexpr std::uint32_t SignBit = 0x80000000u;
constexpr std::uint32_t InfinityBits = 0x7F800000u;
constexpr std::uint32_t QuietNanBits = 0x7FC00000u;  // the NaN strtof gives for "nan"
constexpr int SmallestLsbExponent = -149;             // of the smallest subnormal float
constexpr int SmallestNormalExponent = -126;
constexpr int LargestExponent = 127;

float fromBits(std::uint32_t bits) {
    float value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

std::uint32_t bitsOf(float value) {
    std::uint32_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

int bitLength(std::uint64_t m) {
    int length = 0;
    for (; m != 0; m >>= 1) ++length;
    return length;
}

// (m + a bit below its last if sticky) × 2^e2, m > 0, to the nearest float, ties to even. m
// carries at least one bit below a float's last one whenever sticky is set.
std::uint32_t roundToFloatBits(std::uint64_t m, std::int64_t e2, bool sticky) {
    const std::int64_t top = e2 + bitLength(m) - 1;  // m × 2^e2 lies in [2^top, 2^(top+1))
    if (top > LargestExponent) return InfinityBits;
    if (top < SmallestLsbExponent - 1) return 0;  // below half the smallest subnormal
    std::int64_t lsb = std::max<std::int64_t>(top - 23, SmallestLsbExponent);
    const std::int64_t shift = lsb - e2;
    std::uint64_t q = 0;
    if (shift <= 0) {
        q = m << -shift;
    } else {
        const std::uint64_t below = shift >= 64 ? m : m & ((std::uint64_t{1} << shift) - 1);
        const std::uint64_t half = shift > 64 ? 0 : std::uint64_t{1} << (shift - 1);
        q = shift >= 64 ? 0 : m >> shift;
        const bool up = shift <= 64 && (below > half || (below == half && (sticky || (q & 1) != 0)));
        if (up) ++q;
    }
    if (q == (std::uint64_t{1} << 24)) {
        q >>= 1;
        ++lsb;
    }
    if (q < (std::uint64_t{1} << 23)) return static_cast<std::uint32_t>(q);  // subnormal or zero
    const std::int64_t biased = lsb + 23 + 127;
    if (biased >= 255) return InfinityBits;
    return static_cast<std::uint32_t>(biased) << 23 | static_cast<std::uint32_t>(q & 0x7FFFFF);
}

// Hexadecimal digits are bits: the first sixteen make the mantissa, the rest only its sticky bit.
std::uint32_t hexadecimalBits(const ScannedFloat& number) {
    std::uint64_t m = 0;
    const int used = std::min(number.keptCount, 16);
    for (int i = 0; i < used; ++i) m = m << 4 | number.digits[static_cast<std::size_t>(i)];
    bool sticky = number.droppedNonzero;
    for (int i = used; i < number.keptCount; ++i) sticky = sticky || number.digits[static_cast<std::size_t>(i)] != 0;
    if (m == 0) return 0;
    const std::int64_t e2 = 4 * (number.pointPlace - used) + number.exponent;
    const int length = bitLength(m);
    if (e2 + length - 1 < SmallestNormalExponent && length > 24) {
        // glibc rounds a subnormal from a float's first 24 bits and the bits after the next one,
        // leaving that one out; note values read as glibc reads them, on every C library.
        const int drop = length - 24;
        sticky = sticky || (m & ((std::uint64_t{1} << (drop - 1)) - 1)) != 0;
        return roundToFloatBits(m >> drop, e2 + drop, sticky);
    }
    // Sixteen digits with a nonzero first one hold at least 61 bits, ample below a float's 24.
    return roundToFloatBits(m, e2, sticky);
}

// The value 0.d1d2... × 10^place lies below 10^place and at or above 10^(place - 1).
constexpr std::int64_t FirstInfinitePlace = 40;  // 10^39 is above the largest float
constexpr std::int64_t LastZeroPlace = -46;      // 10^-46 is below half the smallest subnormal

// Up to 19 digits with a power of ten up to 10^22 are exact in double precision, so one
// operation rounds them once; rounding that to float is right unless it landed on a midpoint
// between two floats, which the exact path decides.
bool quickDecimalBits(const ScannedFloat& number, std::int64_t place, std::uint32_t& bits) {
    constexpr double PowersOfTen[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                                      1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
    if (number.droppedNonzero || number.keptCount > 19) return false;
    std::uint64_t d = 0;
    for (int i = 0; i < number.keptCount; ++i) d = d * 10 + number.digits[static_cast<std::size_t>(i)];
    const std::int64_t e10 = place - number.keptCount;
    if (d >= (std::uint64_t{1} << 53) || e10 < -22 || e10 > 22) return false;
    const double exact = static_cast<double>(d);
    const double rounded = e10 >= 0 ? exact * PowersOfTen[static_cast<std::size_t>(e10)]
                                  : exact / PowersOfTen[static_cast<std::size_t>(-e10)];
    std::uint64_t doubleBits;
    std::memcpy(&doubleBits, &rounded, sizeof doubleBits);
    // 29 bits lie below a float's last one; 1 then 28 zeros is a midpoint. The value is at most
    // 2^53 × 10^22, within the floats' normal range.
    if ((doubleBits & 0x1FFFFFFFu) == 0x10000000u) return false;
    bits = bitsOf(static_cast<float>(rounded));
    return true;
}

// The exact quotient: the digits as an integer scaled by their power of ten, as num / den, and
// its first 60 bits with the rest as a sticky bit.
std::uint32_t exactDecimalBits(const ScannedFloat& number, std::int64_t place) {
    ExactInteger num;
    for (int i = 0; i < number.keptCount; ++i) num.multiplyAdd(10, number.digits[static_cast<std::size_t>(i)]);
    std::int64_t e10 = place - number.keptCount;
    if (number.droppedNonzero) {  // a digit 1 after the kept ones rounds the same as the true tail
        num.multiplyAdd(10, 1);
        --e10;
    }
    ExactInteger den;
    den.multiplyAdd(1, 1);
    for (std::int64_t i = 0; i < e10; ++i) num.multiplyAdd(10, 0);
    for (std::int64_t i = 0; i < -e10; ++i) den.multiplyAdd(10, 0);
    // 2^top <= num / den < 2^(top+1)
    std::int64_t top = static_cast<std::int64_t>(num.bitLength()) - static_cast<std::int64_t>(den.bitLength());
    if (compareScaled(num, den, top) < 0) --top;
    constexpr int QuotientBits = 60;
    const std::int64_t scale = QuotientBits - 1 - top;  // the quotient of num × 2^scale / den has 60 bits
    if (scale >= 0) {
        num.shiftLeft(static_cast<std::size_t>(scale));
    } else {
        den.shiftLeft(static_cast<std::size_t>(-scale));
    }
    bool remainder = false;
    const std::uint64_t q = divideBits(num, den, QuotientBits, remainder);
    return roundToFloatBits(q, -scale, remainder);
}

std::uint32_t decimalBits(const ScannedFloat& number) {
    if (number.keptCount == 0) return 0;
    const std::int64_t place = number.pointPlace + number.exponent;
    if (place >= FirstInfinitePlace) return InfinityBits;
    if (place <= LastZeroPlace) return 0;
    std::uint32_t bits = 0;
    if (quickDecimalBits(number, place, bits)) return bits;
    return exactDecimalBits(number, place);
}

}  // namespace

float scannedValue(const ScannedFloat& number) {
    std::uint32_t bits = 0;
    switch (number.form) {
    case ScannedFloat::Form::None:  // converts to nothing; zero keeps the result defined
    case ScannedFloat::Form::Decimal:
        bits = decimalBits(number);
        break;
    case ScannedFloat::Form::Hexadecimal:
        bits = hexadecimalBits(number);
        break;
    case ScannedFloat::Form::Infinity:
        bits = InfinityBits;
        break;
    case ScannedFloat::Form::NotANumber:
        bits = QuietNanBits;
        break;
    }
    return fromBits(number.negative ? bits | SignBit : bits);
}
