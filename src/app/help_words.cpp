// The words that ask for the help or the version when they stand alone.
#include "app/help_words.h"

bool isHelpWord(std::string_view word) { return word == "--help" || word == "-h"; }

bool isVersionWord(std::string_view word) { return word == "--version"; }

bool isHelpOrVersionWord(std::string_view word) { return isHelpWord(word) || isVersionWord(word); }
