// The help and version texts that a lone --help, -h or --version asks for.
#pragma once

#include <string>

// Help or version for a lone --help, -h or --version; false for any other word.
bool PrintHelpOrVersion(const char* word);
// The temperaments' names, one per line, for a command line that asks for nothing else:
// --temperament=list (or --temperament list) alone; false otherwise.
bool PrintTemperamentListAlone(int argc, const char* const* argv);
void PrintTemperamentList();
// What to add when the last word cannot be opened as the note list: that a help or version word
// stands alone, or that a setting word is no note list; empty for any other word.
std::string describeUnopenedLastWord(int wordCount, const char* lastWord);
