// Scala scales and keyboard mappings written as text that the readers take back.
#pragma once

#include <span>
#include <string>

#include "scala/scala.h"

// The comment lines first, each after "! "; then the description, the count and every pitch in
// cents to a millionth.
std::string formatScale(const Scale& scale, std::span<const std::string> comments);
// The comment lines, then each field with its label as a comment, then the mapping, "x" for a
// key left unmapped.
std::string formatKeyboardMap(const KeyboardMap& map, std::span<const std::string> comments);
