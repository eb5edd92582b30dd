// Unsigned integers of up to 1024 bits: products, shifts, comparisons and a bitwise division.
#include <algorithm>

#include "notes/exact_integer.h"

namespace {

// Relies on the highest word in use being nonzero: the number with more words is then the larger,
// and only equal lengths need their words compared, from the top down.
int compare(const ExactInteger& a, const ExactInteger& b) {
    if (a.used != b.used) return a.used < b.used ? -1 : 1;
    for (std::size_t i = a.used; i-- > 0;) {
        if (a.word[i] != b.word[i]) return a.word[i] < b.word[i] ? -1 : 1;
    }
    return 0;
}

// a - b, where b <= a.
void subtract(ExactInteger& a, const ExactInteger& b) {
    std::uint64_t borrow = 0;
    for (std::size_t i = 0; i < a.used; ++i) {
        // 64 bits wide, as a word of 0xFFFFFFFF plus a borrow is 2^32. For 2^32 - 1, word 0
        // becomes 0xFFFFFFFF with a borrow, and word 1 becomes 0 and is trimmed off below.
        const std::uint64_t taken = std::uint64_t{i < b.used ? b.word[i] : 0u} + borrow;
        borrow = a.word[i] < taken ? 1 : 0;
        a.word[i] = static_cast<std::uint32_t>((std::uint64_t{1} << 32) * borrow + a.word[i] - taken);
    }
    while (a.used > 0 && a.word[a.used - 1] == 0) --a.used;
}

}  // namespace

void ExactInteger::multiplyAdd(std::uint32_t factor, std::uint32_t addend) {
    std::uint64_t carry = addend;
    for (std::size_t i = 0; i < used; ++i) {
        // Cannot overflow: (2^32 - 1)² + 2^32 - 1 is still below 2^64.
        const std::uint64_t product = std::uint64_t{word[i]} * factor + carry;
        word[i] = static_cast<std::uint32_t>(product);
        carry = product >> 32;
    }
    if (carry != 0 && used < Words) word[used++] = static_cast<std::uint32_t>(carry);
}

void ExactInteger::shiftLeft(std::size_t bits) {
    if (used == 0) return;
    const std::size_t words = bits / 32;
    const unsigned rest = static_cast<unsigned>(bits % 32);
    std::array<std::uint32_t, Words> shifted{};
    // The values met stay below 800 bits; beyond the width bits would be lost, never written astray.
    for (std::size_t i = 0; i < used && i + words < Words; ++i) {
        // The 64-bit shift gives both halves at once, with a high half of 0 where rest is 0. Words
        // are taken upwards, so the slot above is still empty and plain assignment loses nothing.
        const std::uint64_t wide = std::uint64_t{word[i]} << rest;
        shifted[i + words] |= static_cast<std::uint32_t>(wide);
        if (i + words + 1 < Words) shifted[i + words + 1] = static_cast<std::uint32_t>(wide >> 32);
    }
    word = shifted;
    used = std::min(used + words + 1, Words);
    while (used > 0 && word[used - 1] == 0) --used;
}

std::size_t ExactInteger::bitLength() const {
    if (used == 0) return 0;
    std::size_t length = 32 * (used - 1);
    for (std::uint32_t top = word[used - 1]; top != 0; top >>= 1) ++length;
    return length;
}

// The shift goes to the side where it is to the left, so no bits fall off the low end: for 3
// against 24 × 2^-3, a becomes 24 and the result is 0.
int compareScaled(const ExactInteger& a, const ExactInteger& b, std::int64_t power) {
    ExactInteger left = a;
    ExactInteger right = b;
    if (power >= 0) {
        right.shiftLeft(static_cast<std::size_t>(power));
    } else {
        left.shiftLeft(static_cast<std::size_t>(-power));
    }
    return compare(left, right);
}

std::uint64_t divideBits(const ExactInteger& a, const ExactInteger& b, int bits, bool& remainder) {
    ExactInteger rest = a;
    std::uint64_t quotient = 0;
    // Long division from the top bit: 13 / 3 with 3 bits takes off 12 at j = 2, then neither 6 nor
    // 3 fits in the 1 left, giving 4 and a remainder.
    for (int j = bits - 1; j >= 0; --j) {
        ExactInteger step = b;
        step.shiftLeft(static_cast<std::size_t>(j));
        if (compare(rest, step) >= 0) {
            subtract(rest, step);
            quotient |= std::uint64_t{1} << j;
        }
    }
    remainder = rest.used != 0;
    return quotient;
}
