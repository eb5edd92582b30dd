// Unsigned integers of up to 1024 bits, for the few decimal values double precision cannot settle.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

struct ExactInteger {
    static constexpr std::size_t Words = 32;
    std::array<std::uint32_t, Words> word{};  // least significant first
    std::size_t used = 0;                     // words in use; the highest of them is nonzero

    void multiplyAdd(std::uint32_t factor, std::uint32_t addend);
    void shiftLeft(std::size_t bits);
    std::size_t bitLength() const;
};

// The sign of a - b × 2^power (power may be negative).
int compareScaled(const ExactInteger& a, const ExactInteger& b, std::int64_t power);

// The quotient of a / b, which must lie below 2^bits (bits at most 63), and whether a remainder is left.
std::uint64_t divideBits(const ExactInteger& a, const ExactInteger& b, int bits, bool& remainder);
