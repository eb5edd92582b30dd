// What is wrong with a Scala file, in the words both programs use.
#include <array>
#include <cstdio>
#include <string>

#include "messages/diagnostic_line.h"
#include "scala/scala.h"

namespace {

// Arguments, in this order: path, line, the keyboard-mapping field concerned.
constexpr std::array<const char*, ScalaFaultCount> ScalaFaultFormats{{
    "%s:%d: the file is empty",
    "%s:%d: the file ends before the count of pitches",
    "%s:%d: the count of pitches is not a whole number",
    "%s:%d: a scale of 0 pitches",
    "%s:%d: fewer pitch lines follow than this count announces",
    "%s:%d: not a pitch (cents with a point, or a ratio such as 3/2)",
    "%s:%d: a negative ratio",
    "%s:%d: a ratio of 0, or with a denominator of 0",
    "%s:%d: the file ends before the %s",
    "%s:%d: the %s is not a whole number of 0 or more",
    "%s:%d: the %s is not a key from 0 to 127",
    "%s:%d: the last key to retune is below the first",
    "%s:%d: the reference frequency is not a number above 0",
    "%s:%d: not a scale degree of 0 or more, nor x",
    "%s:%d: the reference key is unmapped",
    "%s:%d: a decimal comma: decimals are written with a point, such as 76.049",
    "%s:%d: this looks like a keyboard mapping: give it to --kbm",
}};
// The formats are looked up by the value of the fault, so their order must be that of ScalaFault.
// This catches a count that no longer matches the enumeration, but not two texts swapped, nor a
// text left out, which would leave a null pointer at the end of the array.
static_assert(static_cast<std::size_t>(ScalaFault::KeyboardMapAsScale) + 1 == ScalaFaultCount);

// Indexed by KeyboardMapField, so the order here must follow that enumeration.
constexpr std::array<const char*, 8> KeyboardMapFieldNames{{
    "map size", "first key to retune", "last key to retune", "middle key", "reference key",
    "reference frequency", "octave degree", "mapping",
}};
static_assert(KeyboardMapFieldNames.size() == MappingField + 1);

}  // namespace

const char* scalaFaultFormat(ScalaFault fault) { return ScalaFaultFormats[static_cast<std::size_t>(fault)]; }

std::string describeScalaError(const char* path, const ScalaError& error) {
    const char* format = scalaFaultFormat(error.fault);
    const std::string shown = quotedText(path == nullptr ? "" : path, ScalaPathBytesShown);
    // Faults that concern no field carry item 0 and so pick "map size"; their formats have no
    // third conversion, and printf ignores surplus arguments.
    const char* field = KeyboardMapFieldNames[static_cast<std::size_t>(error.item)];
    // Each format takes what it needs of the arguments, in order.
    std::string text(static_cast<std::size_t>(std::snprintf(nullptr, 0, format, shown.c_str(), error.line, field)), '\0');
    // The first call only measured, and its result leaves out the terminating zero. The size is
    // therefore one more here, and that zero falls on the terminator the string already keeps past
    // its last character.
    std::snprintf(text.data(), text.size() + 1, format, shown.c_str(), error.line, field);
    return text;
}
