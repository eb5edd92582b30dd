// A Scala .scl scale: description, count, then one pitch per line, in cents or as a ratio.
#include <cmath>

#include "scala/scala.h"
#include "scala/scala_text.h"

namespace {

int fail(ScalaError& error, ScalaFault fault, int line) {
    error = {fault, line, 0};
    return -1;
}

bool leadingUnsigned(std::string_view& word, std::uint64_t& value) {
    const auto [end, fault] = std::from_chars(word.data(), word.data() + word.size(), value);
    if (fault != std::errc{} || end == word.data()) return false;
    word.remove_prefix(static_cast<std::size_t>(end - word.data()));
    return true;
}

// n or n/d, in whole numbers; what follows the ratio is ignored.
int readRatio(std::string_view word, int lineNumber, double& cents, ScalaError& error) {
    std::uint64_t n = 0;
    std::uint64_t d = 1;
    if (!word.empty() && word.front() == '-') return fail(error, ScalaFault::NegativeRatio, lineNumber);
    if (!leadingUnsigned(word, n)) return fail(error, ScalaFault::NotAPitch, lineNumber);
    if (!word.empty() && word.front() == '/') {
        word.remove_prefix(1);
        if (!word.empty() && word.front() == '-') return fail(error, ScalaFault::NegativeRatio, lineNumber);
        if (!leadingUnsigned(word, d)) return fail(error, ScalaFault::NotAPitch, lineNumber);
    }
    if (n == 0 || d == 0) return fail(error, ScalaFault::ZeroRatio, lineNumber);
    cents = 1200.0 * std::log2(static_cast<double>(n) / static_cast<double>(d));
    return 0;
}

// Cents when the value holds a point, otherwise a ratio.
int readPitch(std::string_view line, int lineNumber, double& cents, ScalaError& error) {
    const std::string_view word = firstWord(line);
    if (holdsDecimalComma(word)) return fail(error, ScalaFault::DecimalComma, lineNumber);
    if (word.find('.') == std::string_view::npos) return readRatio(word, lineNumber, cents, error);
    return leadingDecimal(word, cents) ? 0 : fail(error, ScalaFault::NotAPitch, lineNumber);
}

int readCount(ScalaLines& lines, std::int64_t& count, int& countLine, ScalaError& error) {
    std::string_view line;
    if (!nextFilledLine(lines, line)) return fail(error, ScalaFault::NoCount, lines.lineNumber + 1);
    countLine = lines.lineNumber;
    if (!leadingInteger(firstWord(line), count) || count < 0) return fail(error, ScalaFault::NotACount, countLine);
    if (count == 0) return fail(error, ScalaFault::ZeroPitches, countLine);
    return 0;
}

// A keyboard mapping opens with its map size, a number alone on its line, where a scale has its
// description; a text that opens so and reads whole as a mapping is taken for one.
bool looksLikeKeyboardMap(std::string_view text, int& firstLine) {
    ScalaLines lines{text};
    std::string_view line;
    if (!nextFilledLine(lines, line)) return false;
    firstLine = lines.lineNumber;
    line = trimmedStart(line);
    const std::string_view word = firstWord(line);
    const bool numberAlone = word.find_first_not_of("0123456789") == std::string_view::npos &&
                             trimmedStart(line.substr(word.size())).empty();
    KeyboardMap map;
    ScalaError ignored;
    return numberAlone && readKeyboardMap(text, map, ignored) == 0;
}

}  // namespace

int readScale(std::string_view text, Scale& scale, ScalaError& error) {
    scale.cents.clear();
    scale.description.clear();
    int firstLine = 0;
    if (looksLikeKeyboardMap(text, firstLine)) return fail(error, ScalaFault::KeyboardMapAsScale, firstLine);
    ScalaLines lines{text};
    std::string_view line;
    if (!nextLine(lines, line)) return fail(error, ScalaFault::NoDescription, lines.lineNumber + 1);
    scale.description = line;
    std::int64_t count = 0;
    int countLine = 0;
    if (readCount(lines, count, countLine, error) != 0) return -1;
    while (static_cast<std::int64_t>(scale.cents.size()) < count) {
        if (!nextFilledLine(lines, line)) return fail(error, ScalaFault::MissingPitches, countLine);
        double cents = 0.0;
        if (readPitch(line, lines.lineNumber, cents, error) != 0) return -1;
        scale.cents.push_back(cents);
    }
    return 0;
}
