// Conversions to integers and the saturating 16-bit store, for every kind of input; decimal numbers
// read from text as the standard library's from_chars reads them.
#include <gtest/gtest.h>

#include <charconv>
#include <cstring>
#include <random>
#include <string>

#include "numeric/conversions.h"
#include "numeric/decimal_text.h"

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

// The same characters used, the same fault and the same bits as std::from_chars, which stands for
// the reading on the C libraries that have it.
void expectReadAsFromChars(const std::string& text) {
    SCOPED_TRACE(text);
    double expected = 12345.0;
    const auto [end, fault] = std::from_chars(text.data(), text.data() + text.size(), expected);
    double value = 12345.0;
    const DecimalScan scan = readLeadingDecimal(text, value);
    EXPECT_EQ(scan.fault, fault);
    if (fault == std::errc::invalid_argument) return;  // where from_chars reads nothing, used is 0
    EXPECT_EQ(scan.used, static_cast<std::size_t>(end - text.data()));
    if (std::isnan(expected)) {
        EXPECT_TRUE(std::isnan(value));
        EXPECT_EQ(std::signbit(value), std::signbit(expected));
    } else {
        EXPECT_EQ(bitsOfDouble(value), bitsOfDouble(expected)) << value << " against " << expected;
    }
}

TEST(DecimalText, ReadsAsFromCharsAtTheEdges) {
    const char* const cases[] = {
        "0", "-0", "00012", "1.", ".5", "-.5", ".", "-", "", " 1", "+1", "1.5e3x", "1e", "1e+", "1e-", "1E5", "1e+05",
        "0x10", "0x1p3", "inf", "-INF", "infinity", "Infinityx", "infinit", "nan", "-nan", "nan(abc)", "nan(a b)", "NaN(",
        "nanq", "1e-320", "2e-308", "1e-400", "1e400", "-1e400", "1e-324", "2.4703282292062328e-324",
        "2.4703282292062327e-324", "4.9406564584124654e-324", "1.7976931348623158e308", "1.7976931348623159e308",
        "1e99999999999", "0e99999999", "0.000000000000000000000000000000000000000000000001e-300",
        "9007199254740993", "0.1", "-6.02", "-3.5,2", "12abc", "e5", "-e5", "1..2", "1.2.3",
    };
    for (const char* text : cases) expectReadAsFromChars(text);
}

// Numbers written at every precision and exponent, and digits past the precision that decide a
// rounding, read to the same bits.
TEST(DecimalText, ReadsAsFromCharsOverWrittenNumbers) {
    std::mt19937_64 draws(20261226);
    for (int k = 0; k < 20000; ++k) {
        double x = 0.0;
        const std::uint64_t bits = draws();
        std::memcpy(&x, &bits, sizeof x);
        if (!std::isfinite(x)) continue;
        char text[64];
        std::snprintf(text, sizeof text, "%.*g", static_cast<int>(1 + draws() % 20), x);
        expectReadAsFromChars(text);
        std::snprintf(text, sizeof text, "%.17e%u", x, static_cast<unsigned>(draws() % 10));
        expectReadAsFromChars(text);
    }
}

}  // namespace
