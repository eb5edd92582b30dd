// A Scala .kbm keyboard mapping: seven numbers, then one scale degree or "x" per key.
#include "scala/scala.h"
#include "scala/scala_text.h"

namespace {

constexpr int HighestKey = 127;
constexpr std::int64_t LargestDegree = 1 << 20;  // far beyond any scale, small enough to stay exact

// Returns -1 so that a reader can record its fault and leave in one return statement; success is 0
// throughout.
int fail(ScalaError& error, ScalaFault fault, int line, int item) {
    error = {fault, line, item};
    return -1;
}

// Only the first word of the next filled line counts. Both bounds are inclusive, and value is
// written only once the number has passed them.
int readWhole(ScalaLines& lines, KeyboardMapField field, std::int64_t low, std::int64_t high, int& value,
              ScalaError& error) {
    std::string_view line;
    if (!nextFilledLine(lines, line)) return fail(error, ScalaFault::EndsEarly, lines.lineNumber + 1, field);
    std::int64_t number = 0;
    if (!leadingInteger(firstWord(line), number)) return fail(error, ScalaFault::NotANumber, lines.lineNumber, field);
    if (number < low || number > high) {
        // The map size and the octave degree are not keys, so a map size of -1 is reported as
        // NotANumber, while a first key of 128 is KeyOutOfRange.
        const bool key = field != MapSizeField && field != OctaveDegreeField;
        return fail(error, key ? ScalaFault::KeyOutOfRange : ScalaFault::NotANumber, lines.lineNumber, field);
    }
    // The cast loses nothing as long as high fits an int; the largest bound passed here is
    // 1048576.
    value = static_cast<int>(number);
    return 0;
}

int readKey(ScalaLines& lines, KeyboardMapField field, int& key, ScalaError& error) {
    return readWhole(lines, field, 0, HighestKey, key, error);
}

int readFrequency(ScalaLines& lines, double& hz, ScalaError& error) {
    std::string_view line;
    if (!nextFilledLine(lines, line)) return fail(error, ScalaFault::EndsEarly, lines.lineNumber + 1, ReferenceHzField);
    // Tested before the conversion, so that a word like 440,5 gets its own fault however much of
    // it would convert.
    if (holdsDecimalComma(firstWord(line))) return fail(error, ScalaFault::DecimalComma, lines.lineNumber, ReferenceHzField);
    // Written as a negated comparison so that NaN is refused along with zero and negatives.
    if (!leadingDecimal(firstWord(line), hz) || !(hz > 0.0)) {
        return fail(error, ScalaFault::NotAFrequency, lines.lineNumber, ReferenceHzField);
    }
    return 0;
}

// Up to map size entries; keys whose entries the file leaves out are unmapped.
int readDegrees(ScalaLines& lines, KeyboardMap& map, ScalaError& error) {
    std::string_view line;
    // The size is tested first, so a full map, or one of size 0, takes no further line. Running
    // out of lines is no fault: size 12 with 7 entries leaves degrees 7 long, so an index must be
    // checked against degrees.size(), not mapSize.
    while (static_cast<int>(map.degrees.size()) < map.mapSize && nextFilledLine(lines, line)) {
        const std::string_view word = firstWord(line);
        std::int64_t degree = 0;
        if (word == "x" || word == "X") {
            // An unmapped key still takes a place, which keeps later entries at their own index.
            map.degrees.push_back(UnmappedKey);
        } else if (leadingInteger(word, degree) && degree >= 0 && degree <= LargestDegree) {
            map.degrees.push_back(static_cast<int>(degree));
        } else {
            return fail(error, ScalaFault::NotADegree, lines.lineNumber, MappingField);
        }
    }
    return 0;
}

}  // namespace

// The calls follow the order of the fields in the text, each continuing where the last one
// stopped. After a failure, map keeps the fields read so far.
int readKeyboardMap(std::string_view text, KeyboardMap& map, ScalaError& error) {
    map = KeyboardMap{};
    ScalaLines lines{text};
    if (readWhole(lines, MapSizeField, 0, LargestDegree, map.mapSize, error) != 0) return -1;
    if (readKey(lines, FirstKeyField, map.firstKey, error) != 0) return -1;
    if (readKey(lines, LastKeyField, map.lastKey, error) != 0) return -1;
    if (map.firstKey > map.lastKey) return fail(error, ScalaFault::KeysReversed, lines.lineNumber, LastKeyField);
    if (readKey(lines, MiddleKeyField, map.middleKey, error) != 0) return -1;
    if (readKey(lines, ReferenceKeyField, map.referenceKey, error) != 0) return -1;
    // Stored before the frequency is read, which moves lineNumber on.
    map.referenceKeyLine = lines.lineNumber;
    if (readFrequency(lines, map.referenceHz, error) != 0) return -1;
    if (readWhole(lines, OctaveDegreeField, 0, LargestDegree, map.octaveDegree, error) != 0) return -1;
    return readDegrees(lines, map, error);
}
