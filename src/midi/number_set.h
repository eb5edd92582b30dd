// Track indices 0 to 65535, or channels 0 to 15, as bits.
#pragma once

#include <array>
#include <cstdint>

struct NumberSet {
    std::array<std::uint64_t, 1024> words{};
    bool operator==(const NumberSet&) const = default;
};

void addRange(NumberSet& set, unsigned first, unsigned last);  // first to last, both included
bool contains(const NumberSet& set, unsigned n);
// The lowest member from n on, or -1 when there is none.
int lowestFrom(const NumberSet& set, unsigned n);
