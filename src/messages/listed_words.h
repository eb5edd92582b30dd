// Words listed as a sentence lists them: "a, b and c", "a, b or c".
#pragma once

#include <string>
#include <vector>

// The items separated by ", ", the last two by `last` (" and ", " or ").
std::string listedWords(const std::vector<std::string>& items, const char* last);
