// Conversions to integers and the modulo-2^16 store, for every kind of input.
#include <gtest/gtest.h>

#include "velkaresonyth.h"

namespace {

struct TruncationCase {
    double input;
    std::int32_t toInt32;
    std::uint32_t toUint32;
};

TEST(Conversions, TruncateTowardZeroAndSaturate) {
    const double inf = std::numeric_limits<double>::infinity();
    const TruncationCase cases[] = {
        {std::nan(""), 0, 0},
        {inf, 2147483647, 4294967295u},
        {-inf, -2147483647 - 1, 0},
        {-0.0, 0, 0},
        {0.9999, 0, 0},
        {-0.9999, 0, 0},
        {32767.5, 32767, 32767},
        {2147483648.0, 2147483647, 2147483648u},
        {-2147483649.0, -2147483647 - 1, 0},
        {4294967295.5, 2147483647, 4294967295u},
        {62.999996, 62, 62},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.input);
        EXPECT_EQ(truncateToInt32(c.input), c.toInt32);
        EXPECT_EQ(truncateToUint32(c.input), c.toUint32);
    }
}

TEST(Conversions, AddWrapsModulo65536) {
    struct Case {
        std::int16_t sample;
        std::int32_t contribution;
        std::int16_t sum;
    };
    const Case cases[] = {
        {30000, 10000, -25536}, {-30000, -10000, 25536}, {5, -7, -2}, {0, 65536 + 3, 3}, {-1, 1, 0},
    };
    for (const auto& c : cases) {
        std::int16_t sample = c.sample;
        addWrapped16(sample, c.contribution);
        EXPECT_EQ(sample, c.sum) << c.sample << " + " << c.contribution;
    }
}

}  // namespace
