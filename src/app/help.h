// The help and version texts that a lone --help, -h or --version asks for.
#pragma once

#include <string_view>

// Help or version for a lone --help, -h or --version; false for any other word.
bool PrintHelpOrVersion(const char* word);
bool isHelpOrVersionWord(std::string_view word);  // --help, -h or --version
