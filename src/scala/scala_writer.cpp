// The text of .scl and .kbm files.
#include "scala/scala_writer.h"

#include <array>
#include <cstdio>

namespace {

// A line break inside a text would end its line early.
std::string oneLine(std::string_view text) {
    std::string line;
    // Each break character becomes one space, so "\r\n" turns into two and the length stays the
    // same.
    for (const char c : text) line += c == '\n' || c == '\r' ? ' ' : c;
    return line;
}

std::string commentLines(std::span<const std::string> comments) {
    std::string text;
    for (const std::string& comment : comments) text += "! " + oneLine(comment) + "\n";
    return text;
}

std::string number(const char* format, double value) {
    // snprintf stops at the size of this buffer, so at most 63 characters of a number are kept.
    std::array<char, 64> text{};
    std::snprintf(text.data(), text.size(), format, value);
    return text.data();
}

}  // namespace

std::string formatScale(const Scale& scale, std::span<const std::string> comments) {
    std::string text = commentLines(comments);
    // An empty description still gets its line: readScale takes the first line that is no comment
    // as the description, blank or not, and would otherwise take the count for it.
    text += oneLine(scale.description);
    text += "\n ";
    text += std::to_string(scale.cents.size());
    text += "\n!\n";
    for (const double cents : scale.cents) {
        text += ' ';
        // The fixed decimals give each value a point, which is how readPitch tells cents from
        // ratios: 700.000000 is 700 cents, while a bare 700 would be read as the ratio 700/1.
        text += number("%.6f", cents);
        text += '\n';
    }
    return text;
}

std::string formatKeyboardMap(const KeyboardMap& map, std::span<const std::string> comments) {
    std::string text = commentLines(comments);
    // The values follow in the order of KeyboardMapField, as they are known by position; the
    // labels are comments.
    text += "! Map size:\n" + std::to_string(map.mapSize) + "\n";
    text += "! First MIDI note number to retune:\n" + std::to_string(map.firstKey) + "\n";
    text += "! Last MIDI note number to retune:\n" + std::to_string(map.lastKey) + "\n";
    text += "! Middle note where the first entry of the mapping is mapped to:\n" + std::to_string(map.middleKey) + "\n";
    text += "! Reference note for which frequency is given:\n" + std::to_string(map.referenceKey) + "\n";
    text += "! Frequency to tune the above note to:\n" + number("%.9f", map.referenceHz) + "\n";
    text += "! Scale degree to consider as formal octave:\n" + std::to_string(map.octaveDegree) + "\n";
    text += "! Mapping.\n";
    // An unmapped key is -1 in memory but "x" in the file, where a degree is 0 or more.
    for (const int degree : map.degrees) text += degree == UnmappedKey ? std::string("x\n") : std::to_string(degree) + "\n";
    return text;
}
