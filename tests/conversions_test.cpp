// Conversions to integers and the saturating 16-bit store, for every kind of input.
#include <gtest/gtest.h>

#include "numeric/conversions.h"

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

TEST(Conversions, SumsSaturateAtSixteenBits) {
    struct Case {
        std::int64_t sum;
        std::int16_t sample;
    };
    const Case cases[] = {
        {40000, 32767},  {-40000, -32768}, {32767, 32767}, {32768, 32767},   {-32768, -32768},
        {-32769, -32768}, {-2, -2},        {65536 + 3, 32767}, {std::numeric_limits<std::int64_t>::min(), -32768},
    };
    for (const auto& c : cases) EXPECT_EQ(saturateToInt16(c.sum), c.sample) << c.sum;
}

}  // namespace
