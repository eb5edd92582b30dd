// Sets of track indices or channels as bits, filled a word at a time so that any range is quick.
#include <algorithm>
#include <bit>

#include "midi/number_set.h"

namespace {

constexpr unsigned WordBits = 64;

// Bits from, up to and including to, of one word.
std::uint64_t bitsBetween(unsigned from, unsigned to) {
    const std::uint64_t upTo = to == WordBits - 1 ? ~std::uint64_t{0} : (std::uint64_t{1} << (to + 1)) - 1;
    return upTo & ~((std::uint64_t{1} << from) - 1);
}

}  // namespace

void addRange(NumberSet& set, unsigned first, unsigned last) {
    const unsigned highest = static_cast<unsigned>(set.words.size()) * WordBits - 1;
    if (first > last || first > highest) return;
    last = std::min(last, highest);
    const unsigned firstWord = first / WordBits;
    const unsigned lastWord = last / WordBits;
    for (unsigned w = firstWord; w <= lastWord; ++w) {
        const unsigned from = w == firstWord ? first % WordBits : 0;
        const unsigned to = w == lastWord ? last % WordBits : WordBits - 1;
        set.words[w] |= bitsBetween(from, to);
    }
}

bool contains(const NumberSet& set, unsigned n) {
    return n / WordBits < set.words.size() && (set.words[n / WordBits] >> (n % WordBits) & 1u) != 0;
}

int lowestFrom(const NumberSet& set, unsigned n) {
    for (unsigned w = n / WordBits; w < set.words.size(); ++w) {
        const std::uint64_t bits = w == n / WordBits ? set.words[w] & ~((std::uint64_t{1} << (n % WordBits)) - 1)
                                                     : set.words[w];
        if (bits != 0) return static_cast<int>(w * WordBits + static_cast<unsigned>(std::countr_zero(bits)));
    }
    return -1;
}
