// A decimal number read from the start of a text as std::from_chars reads a double, on every C
// library alike: no leading blank or plus sign, no hexadecimal, the locale never consulted.
#pragma once

#include <cctype>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <string>
#include <string_view>
#include <system_error>

struct DecimalScan {
    std::size_t used = 0;  // characters read; 0 when no number starts the text
    std::errc fault{};     // invalid_argument, or result_out_of_range where the value has no double
};

namespace decimal_text {

inline bool digitAt(std::string_view text, std::size_t i) {
    return i < text.size() && text[i] >= '0' && text[i] <= '9';
}

inline bool wordAt(std::string_view text, std::size_t i, std::string_view word) {
    if (text.size() - i < word.size()) return false;
    for (std::size_t k = 0; k < word.size(); ++k) {
        if (std::tolower(static_cast<unsigned char>(text[i + k])) != word[k]) return false;
    }
    return true;
}

// The length of "inf", "infinity" or "nan" with its optional "(chars)" at i; 0 for none.
inline std::size_t specialLength(std::string_view text, std::size_t i) {
    if (wordAt(text, i, "infinity")) return 8;
    if (wordAt(text, i, "inf")) return 3;
    if (!wordAt(text, i, "nan")) return 0;
    std::size_t end = i + 3;
    if (end < text.size() && text[end] == '(') {
        std::size_t k = end + 1;
        while (k < text.size() && (std::isalnum(static_cast<unsigned char>(text[k])) || text[k] == '_')) ++k;
        if (k < text.size() && text[k] == ')') end = k + 1;
    }
    return end - i;
}

}  // namespace decimal_text

// Digits with an optional point, then an optional exponent, after an optional minus sign; or the
// words of infinity and NaN. value is left alone unless the scan is without fault.
inline DecimalScan readLeadingDecimal(std::string_view text, double& value) {
    using decimal_text::digitAt;
    const bool negative = !text.empty() && text[0] == '-';
    std::size_t i = negative ? 1 : 0;
    if (const std::size_t special = decimal_text::specialLength(text, i)) {
        const bool infinite = decimal_text::wordAt(text, i, "inf");
        const double magnitude = infinite ? std::numeric_limits<double>::infinity() : std::numeric_limits<double>::quiet_NaN();
        value = negative ? -magnitude : magnitude;
        return {i + special, std::errc{}};
    }
    bool anyDigit = false;
    bool nonzeroDigit = false;
    for (; digitAt(text, i); ++i) anyDigit = true, nonzeroDigit |= text[i] != '0';
    if (i < text.size() && text[i] == '.') {
        ++i;
        for (; digitAt(text, i); ++i) anyDigit = true, nonzeroDigit |= text[i] != '0';
    }
    if (!anyDigit) return {0, std::errc::invalid_argument};
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        std::size_t k = i + 1;
        if (k < text.size() && (text[k] == '+' || text[k] == '-')) ++k;
        if (digitAt(text, k)) {
            while (digitAt(text, k)) ++k;
            i = k;
        }
    }
    // The text checked, strtod only converts: correctly rounded in the C libraries built for.
    const std::string number(text.substr(0, i));
    const double converted = std::strtod(number.c_str(), nullptr);
    if (std::isinf(converted) || (converted == 0.0 && nonzeroDigit)) return {i, std::errc::result_out_of_range};
    value = converted;
    return {i, std::errc{}};
}
