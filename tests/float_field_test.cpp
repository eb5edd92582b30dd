// The note value's own "%f" reader against glibc's fscanf itself: whether a text converts, the
// float's bits and how many characters the conversion takes, on tricky texts and many generated ones.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "notes/float_field.h"
#include "notes/note_list.h"

namespace {

// What fscanf("%f%n") makes of the text as a whole stream.
FloatText glibcReads(const std::string& text) {
    std::string bytes = text;
    std::FILE* f = fmemopen(bytes.data(), bytes.size(), "r");
    float value = 0.0f;
    int taken = 0;
    FloatText read;
    read.converts = std::fscanf(f, "%f%n", &value, &taken) == 1;
    std::fclose(f);
    if (read.converts) {
        read.value = value;
        read.taken = static_cast<std::size_t>(taken);
    }
    return read;
}

std::uint32_t bitsOf(float value) {
    std::uint32_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

float floatOfBits(std::uint32_t bits) {
    float value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

void expectAsGlibc(const std::string& text) {
    const FloatText expected = glibcReads(text);
    const FloatText got = readFloatText(text, MaxNoteValueBytes);
    const std::string shown = text.size() > 120 ? text.substr(0, 60) + "..." + text.substr(text.size() - 60) : text;
    EXPECT_EQ(got.converts, expected.converts) << shown;
    if (!got.converts || !expected.converts) return;
    EXPECT_EQ(got.taken, expected.taken) << shown;
    EXPECT_EQ(bitsOf(got.value), bitsOf(expected.value)) << shown << ": " << got.value << " for " << expected.value;
}

std::string repeated(const std::string& unit, std::size_t times) {
    std::string text;
    for (std::size_t i = 0; i < times; ++i) text += unit;
    return text;
}

TEST(FloatField, TrickyTextsReadAsGlibcReadsThem) {
    const std::string texts[] = {
        // letters and signs where a number may stop
        "60e", "60E+", "1e+", "1e-", "1e+-5", "1e5e", "1e5.3", "1.4E", "52e+", "e5", ".e5", "-.e", "5.", ".5", "+.5",
        ".", "+.", "-", "+", "--5", "+-5", "-+5", "1..2", "1.5.3", "12-5", "1,5", "0e", "0E5", "00x1", "0.x",
        // hexadecimal, with and without digits, point and exponent
        "0x", "0X", "-0x", "0xg", "0x.", "-0x.", "0x.p1", "0x.8", "0x1p", "0x1p-", "0xp3", "0x0x", "0xe", "0x1e",
        "0x1p1e", "0x1.8p1", "0X1P-3", "0xA.8P0", "0x1P+3", "0x.0000000000000000000001p88", "0x1.fffffep127",
        "0x1.ffffffp127", "0x1.fffffefffffffffffp127", "0x1p128", "0x1p-149", "0x1p-150", "0x1.000002p-150",
        "0x1.fffffep-127", "0x1.fffffcp-127", "0x0.000001p-126", "0x123456789abcdef0123p-70", "0x1p99999999999999999",
        "0x1p-99999999999999999", "0x000000000000000000000001p0", "0x1.000001p0", "0x1.0000010000000001p0",
        "0x1.0000030p0", "0x1.000003p0",
        // subnormals of more bits than a float holds: glibc leaves the bit after the 24th out
        "0x.00000000000000000000000000000003010006", "0x1000023p-151", "0x1000015p-152", "0x1000003p-150",
        "0x1.fffffep-127", "0x1.ffffffp-127", "0x1.fffffe8p-127", "0x1.000001p-150", "0x1.0000018p-149",
        // infinities and not-a-number, whole and cut short
        "inf", "-inf", "+INF", "Inf5", "infi", "infin", "infinit", "infinity", "-Infinity", "INFINITYx", "infinityy",
        "in", "i", "n", "na", "nan", "-nan", "NaN", "nanx", "nan5", "nan(123)", "+i", "-n",
        // decimal rounding: exact, halfway, just beyond halfway, subnormal, overflow
        "16777217", "16777219", "16777217.000000000000000000000000000000001", "1.00000005960464477539062500000000001",
        "1.000000059604644775390625", "1.0000001788139343261718750", "3.4028235e38", "3.40282347e38",
        "3.4028235677973366e38", "3.40282356779733661637539395458142568448e38",
        "3.40282356779733661637539395458142568447e38", "3.4028236e38", "1e38", "1e39", "-1e39", "1e-45", "1e-46",
        "7.006e-46", "7.0064923216240862e-46", "7.00649232162408535461864791644958065640130970938257885878534141944895541342930300743319094181060791015625e-46",
        "7.00649232162408535461864791644958065640130970938257885878534141944895541342930300743319094181060791015626e-46",
        "1.1754942e-38", "1.17549435e-38", "1.1754943508222875e-38", "1.4e-45", "2.1e-45", "0.000001", "123456789012345678901234567890",
        "9007199254740993", "18446744073709551617", "1e22", "1e23", "4.7e-22", "1.5e-23",
        "1e99999999999999999999", "1e-99999999999999999999", "0e99999999999999999999", "-0", "+0", "-0.0e-5",
        // long digit runs and far-off points
        repeated("0", 300) + "1", std::string("0.") + repeated("0", 60000) + "1e60010", repeated("9", 1000),
        std::string("1") + repeated("0", 5000) + "e-5000", std::string("69") + repeated("0", 400) + "e-400", repeated("1", 400) + "e-390",
        std::string("0x") + repeated("f", 300) + "p-1200", std::string("0x") + repeated("0", 300) + "1p4",
        std::string("0x1.000001") + repeated("0", 130) + "1p0", std::string("0x1.000001") + repeated("0", 130) + "p0",
        // characters after the number
        "60#", "60,", "1e5,", "6\x01", "6\x7f", "\xd9\xa1", std::string("6\0", 2), "60 5", "5\n", "0x1p3 x",
    };
    for (const std::string& text : texts) expectAsGlibc(text);
}

TEST(FloatField, ANumberBeyondTheBoundDoesNotConvert) {
    const std::string longest = "0." + repeated("0", MaxNoteValueBytes - 3) + "1";
    ASSERT_EQ(longest.size(), MaxNoteValueBytes);
    const FloatText atTheBound = readFloatText(longest + " 5", MaxNoteValueBytes);
    EXPECT_TRUE(atTheBound.converts);
    EXPECT_EQ(atTheBound.taken, MaxNoteValueBytes);
    EXPECT_EQ(atTheBound.value, glibcReads(longest).value);
    EXPECT_FALSE(readFloatText(longest + "1", MaxNoteValueBytes).converts) << "one character more";
    EXPECT_FALSE(readFloatText(longest + "e", MaxNoteValueBytes).converts) << "a letter the conversion takes";
    EXPECT_TRUE(readFloatText(longest + "x", MaxNoteValueBytes).converts) << "a character it leaves";
}

// Random texts from the pieces a number is made of, and some that are not, in random order.
std::string randomNumberText(std::mt19937& random) {
    const auto pick = [&random](std::size_t n) { return std::uniform_int_distribution<std::size_t>(0, n - 1)(random); };
    const auto digits = [&](const char* alphabet, std::size_t most) {
        std::string run;
        const std::size_t length = pick(4) == 0 ? pick(most) : pick(12);
        for (std::size_t i = 0; i < length; ++i) run += alphabet[pick(std::strlen(alphabet))];
        return run;
    };
    static const char* const Pieces[] = {"+", "-", ".", "e", "E", "p", "P", "x", "X", "0x", "0X", "inf", "nan", "i",
                                         "n", "infinity", "0", "00", " ", ",", "#", "(", "\x01"};
    std::string text;
    const std::size_t parts = 1 + pick(6);
    for (std::size_t i = 0; i < parts; ++i) {
        switch (pick(4)) {
        case 0: text += digits("0123456789", 400); break;
        case 1: text += digits("0123456789abcdefABCDEF", 200); break;
        case 2: text += std::to_string(pick(100)); break;
        default: text += Pieces[pick(std::size(Pieces))]; break;
        }
    }
    return text.empty() || text[0] == ' ' ? "7" + text : text;
}

TEST(FloatField, GeneratedTextsReadAsGlibcReadsThem) {
    std::mt19937 random(20270115);
    for (int sample = 0; sample < 200000 && !HasFailure(); ++sample) expectAsGlibc(randomNumberText(random));
}

// Hexadecimal subnormals of 25 to 64 bits whose last bits sit about the rounding place, where
// glibc's rounding differs from the nearest float.
TEST(FloatField, LongHexadecimalSubnormalsReadAsGlibcReadsThem) {
    std::mt19937_64 random(20261226);
    char text[64];
    for (int sample = 0; sample < 100000 && !HasFailure(); ++sample) {
        const int length = 25 + static_cast<int>(random() % 40);
        std::uint64_t m = std::uint64_t{1} << (length - 1);
        m |= (random() & 0xFF) << (random() % static_cast<std::uint64_t>(length - 8));
        m |= (random() & 0x7) << (random() % 4);
        m &= length == 64 ? ~std::uint64_t{0} : (std::uint64_t{1} << length) - 1;
        const int exponent = -151 - length + static_cast<int>(random() % 28);
        std::snprintf(text, sizeof text, "0x%llxp%d", static_cast<unsigned long long>(m), exponent);
        expectAsGlibc(text);
    }
}

// The number with more digits after its last one, before any exponent.
std::string withDigitsAppended(const std::string& number, const std::string& digits) {
    const std::size_t e = std::min(number.find('e'), number.size());
    const std::string point = number.find('.') == std::string::npos ? "." : "";
    return number.substr(0, e) + point + digits + number.substr(e);
}

// Exact decimal texts on both sides of the midpoints between neighbouring floats, and on them,
// where rounding is hardest: every float's midpoint is exact in double precision, and glibc's
// printf writes a double's exact decimal value.
TEST(FloatField, TextsAtAndAroundMidpointsRoundAsGlibcRoundsThem) {
    std::mt19937 random(20270116);
    std::uniform_int_distribution<std::uint32_t> anyFinite(0, 0x7F7FFFFE);
    char text[1200];
    for (int sample = 0; sample < 20000 && !HasFailure(); ++sample) {
        // a third of the samples among the subnormals and the smallest normals
        const std::uint32_t bits = sample % 3 == 0 ? anyFinite(random) % 0x01000000u : anyFinite(random);
        const float low = floatOfBits(bits);
        const double midpoint = (static_cast<double>(low) + static_cast<double>(std::nextafter(low, INFINITY))) / 2.0;
        std::snprintf(text, sizeof text, "%.1100g", midpoint);
        const std::string exact = text;
        expectAsGlibc(exact);
        expectAsGlibc(withDigitsAppended(exact, "000000000000001"));
        expectAsGlibc(withDigitsAppended(exact, repeated("0", 200) + "1"));
        std::snprintf(text, sizeof text, "%.*e", 8 + sample % 40, midpoint);
        expectAsGlibc(text);
        std::snprintf(text, sizeof text, "%.17g", std::nextafter(midpoint, sample % 2 == 0 ? 0.0 : INFINITY));
        expectAsGlibc(text);
        std::snprintf(text, sizeof text, "%a", midpoint);
        expectAsGlibc(text);
        std::snprintf(text, sizeof text, "%.9g", static_cast<double>(low));
        expectAsGlibc(sample % 2 == 0 ? text : std::string("-") + text);
    }
}

}  // namespace
