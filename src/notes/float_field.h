// A note value as glibc's "%f" reads it: which characters it takes, and the float they make.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string_view>

// The number's text as the conversion took it, reduced to what its value needs.
struct ScannedFloat {
    enum class Form { None, Decimal, Hexadecimal, Infinity, NotANumber };
    // Every midpoint between two floats has at most 113 significant digits, so 128 decide the rounding.
    static constexpr int KeptDigits = 128;

    Form form = Form::None;
    bool negative = false;
    std::size_t taken = 0;  // characters taken, as "%n" counts them; one past the bound when too long
    // The significant digits (leading zeros dropped): the first KeptDigits of them, and whether a
    // nonzero one follows. The value is 0.d1d2d3... × base^pointPlace × radix^exponent, with base
    // and radix 10 for decimal, 16 and 2 for hexadecimal.
    std::array<std::uint8_t, KeptDigits> digits;  // only the first keptCount are set
    int keptCount = 0;
    bool droppedNonzero = false;
    std::int64_t pointPlace = 0;
    std::int64_t exponent = 0;
};

// The value of a scanned number, rounded to the nearest float, ties to even, as strtof rounds.
float scannedValue(const ScannedFloat& number);

namespace float_field_detail {

// An exponent this large makes every value of the bounded text zero or infinite.
inline constexpr std::int64_t ExponentCap = 100000000;

inline int lower(int c) { return c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c; }
inline bool isDecimalDigit(int c) { return c >= '0' && c <= '9'; }
inline int hexDigitValue(int c) {
    if (isDecimalDigit(c)) return c - '0';
    const int l = lower(c);
    return l >= 'a' && l <= 'f' ? l - 'a' + 10 : -1;
}

inline void addSignificant(ScannedFloat& number, int digit) {
    if (number.keptCount < ScannedFloat::KeptDigits) {
        number.digits[static_cast<std::size_t>(number.keptCount++)] = static_cast<std::uint8_t>(digit);
    } else if (digit != 0) {
        number.droppedNonzero = true;
    }
}

// One digit of the part before the exponent; leading zeros only move the point.
inline void addMantissaDigit(ScannedFloat& number, int digit, bool afterPoint) {
    const bool leadingZero = digit == 0 && number.keptCount == 0;
    if (!leadingZero) addSignificant(number, digit);
    if (!afterPoint && !leadingZero) ++number.pointPlace;
    if (afterPoint && leadingZero) --number.pointPlace;
}

}  // namespace float_field_detail

// Takes the characters glibc's "%f" takes from the source (peek() gives the next character or
// EOF, take() consumes it) and says what they make in `number`; false where the conversion
// fails. A number of more than `longest` characters stops there and does not convert, so that
// endless input ends.
template <typename Source>
bool scanFloatField(Source& in, std::size_t longest, ScannedFloat& number) {
    using namespace float_field_detail;
    number.negative = false;
    number.taken = 0;
    number.keptCount = 0;
    number.droppedNonzero = false;
    number.pointPlace = 0;
    number.exponent = 0;
    number.form = ScannedFloat::Form::None;
    const auto take = [&in, &number, longest] {
        in.take();
        return ++number.taken <= longest;
    };
    const auto takeWord = [&in, &take](std::string_view word) {
        for (const char letter : word) {
            if (lower(in.peek()) != letter || !take()) return false;
        }
        return true;
    };
    int c = in.peek();
    if (c == '+' || c == '-') {
        number.negative = c == '-';
        if (!take()) return false;
        c = in.peek();
        if (c == EOF) return false;
    }
    if (lower(c) == 'n') {
        if (!takeWord("nan")) return false;
        number.form = ScannedFloat::Form::NotANumber;
        return true;
    }
    if (lower(c) == 'i') {
        // "inf" alone, or "infinity" whole: glibc refuses what stops between the two.
        if (!takeWord("inf") || (lower(in.peek()) == 'i' && !takeWord("inity"))) return false;
        number.form = ScannedFloat::Form::Infinity;
        return true;
    }
    const std::size_t signLength = number.taken;
    bool hex = false;
    bool gotDigit = false;
    if (c == '0') {
        if (!take()) return false;
        c = in.peek();
        if (lower(c) == 'x') {
            if (!take()) return false;
            hex = true;
            c = in.peek();
        } else {
            gotDigit = true;
        }
    }
    const int exponentLetter = hex ? 'p' : 'e';
    bool gotPoint = false;
    bool gotExponent = false;
    bool justAfterLetter = false;
    bool exponentNegative = false;
    int exponentDigits = 0;
    for (;; c = in.peek()) {
        const int hexValue = hexDigitValue(c);
        if (gotExponent && isDecimalDigit(c)) {
            number.exponent = std::min(number.exponent * 10 + (c - '0'), ExponentCap);
            ++exponentDigits;
            justAfterLetter = false;
        } else if (!gotExponent && (isDecimalDigit(c) || (hex && hexValue >= 0))) {
            addMantissaDigit(number, hexValue, gotPoint);
            gotDigit = true;
        } else if (justAfterLetter && (c == '+' || c == '-')) {
            exponentNegative = c == '-';
            justAfterLetter = false;
        } else if (gotDigit && !gotExponent && lower(c) == exponentLetter) {
            gotExponent = gotPoint = justAfterLetter = true;
        } else if (!gotPoint && c == '.') {
            gotPoint = true;
        } else {
            break;
        }
        if (!take()) return false;
    }
    if (number.taken == signLength) return false;
    if (hex && number.taken == signLength + 2) return false;  // "0x" alone
    if (!hex && !gotDigit) return false;                       // no digit for strtof to read
    // Letters without digits after them are taken but make no exponent.
    number.exponent = exponentDigits == 0 ? 0 : exponentNegative ? -number.exponent : number.exponent;
    number.form = hex ? ScannedFloat::Form::Hexadecimal : ScannedFloat::Form::Decimal;
    return true;
}

// What "%f%n" makes of text that ends where the view ends: the value, and how many characters it took.
struct FloatText {
    bool converts = false;
    float value = 0.0f;
    std::size_t taken = 0;
};
FloatText readFloatText(std::string_view text, std::size_t longest);
