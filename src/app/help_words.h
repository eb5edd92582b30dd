// The words that ask for the help or the version when they stand alone.
#pragma once

#include <string_view>

bool isHelpWord(std::string_view word);           // --help or -h
bool isVersionWord(std::string_view word);        // --version
bool isHelpOrVersionWord(std::string_view word);  // either
