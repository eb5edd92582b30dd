// Lines and numbers of Scala files: "!" comments, Unix, DOS or old Mac line ends, a byte-order
// mark, text after a value.
#pragma once

#include <charconv>
#include <cmath>
#include <cstdint>
#include <string_view>

#include "numeric/decimal_text.h"

struct ScalaLines {
    std::string_view text;
    std::size_t position = 0;
    int lineNumber = 0;  // of the line returned last
};

inline constexpr std::string_view ByteOrderMark = "\xEF\xBB\xBF";

// The next line that is not a comment, without its line end ("\n", "\r\n" or "\r"); false after
// the last line.
inline bool nextLine(ScalaLines& lines, std::string_view& line) {
    if (lines.position == 0 && lines.text.starts_with(ByteOrderMark)) lines.position = ByteOrderMark.size();
    while (lines.position < lines.text.size()) {
        const std::size_t end = lines.text.find_first_of("\r\n", lines.position);
        const std::size_t stop = end == std::string_view::npos ? lines.text.size() : end;
        line = lines.text.substr(lines.position, stop - lines.position);
        const bool crlf = end != std::string_view::npos && lines.text.substr(end, 2) == "\r\n";
        lines.position = end == std::string_view::npos ? lines.text.size() : end + (crlf ? 2 : 1);
        ++lines.lineNumber;
        if (line.empty() || line.front() != '!') return true;
    }
    return false;
}

inline bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\f' || c == '\v'; }

inline std::string_view trimmedStart(std::string_view line) {
    while (!line.empty() && isBlank(line.front())) line.remove_prefix(1);
    return line;
}

// Like nextLine, passing over lines that hold only blanks.
inline bool nextFilledLine(ScalaLines& lines, std::string_view& line) {
    while (nextLine(lines, line)) {
        if (!trimmedStart(line).empty()) return true;
    }
    return false;
}

// The first blank-separated word of the line.
inline std::string_view firstWord(std::string_view line) {
    line = trimmedStart(line);
    std::size_t length = 0;
    while (length < line.size() && !isBlank(line[length])) ++length;
    return line.substr(0, length);
}

// The word without one leading plus sign, which the number conversions do not take.
inline std::string_view withoutPlus(std::string_view word) {
    if (word.size() > 1 && word[0] == '+' && word[1] != '-') word.remove_prefix(1);
    return word;
}

// A whole number at the start of the word, with an optional sign; what follows it is ignored.
inline bool leadingInteger(std::string_view word, std::int64_t& value) {
    word = withoutPlus(word);
    const auto [end, fault] = std::from_chars(word.data(), word.data() + word.size(), value);
    return fault == std::errc{} && end != word.data();
}

// "76,049": a comma between two digits is a decimal comma, which the numbers here never take.
inline bool holdsDecimalComma(std::string_view word) {
    const auto digit = [](char c) { return c >= '0' && c <= '9'; };
    for (std::size_t i = 1; i + 1 < word.size(); ++i) {
        if (word[i] == ',' && digit(word[i - 1]) && digit(word[i + 1])) return true;
    }
    return false;
}

// A finite decimal number at the start of the word, with an optional sign; what follows it is ignored.
inline bool leadingDecimal(std::string_view word, double& value) {
    word = withoutPlus(word);
    const DecimalScan scan = readLeadingDecimal(word, value);
    return scan.fault == std::errc{} && scan.used != 0 && std::isfinite(value);
}
